// Connection strings of the ODBC layer. The system keeps connection strings
// in the form of ADO ("Provider=MSDASQL.1;Data Source=x;User ID=u;Password=p"):
// the provider MSDASQL (or none) means ODBC, and the rest goes to the ODBC
// driver manager with the ADO names Data Source, User ID and Password mapped
// onto DSN, UID and PWD.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace odbc {

using TKeyValues = std::vector<std::pair<std::string, std::string>>;

// Splits "k=v;k=v" at ';' outside quotes; values in double or single quotes
// are unquoted (a doubled quote stands for one), ODBC values in braces are
// unbraced ("}}" stands for "}"). Keys and unquoted values are trimmed; pairs
// without a key are left out. Double-byte characters are read whole (a lead
// byte with a trail byte after it), so the second byte 0x7D of a character
// never closes a brace; a lone lead byte is a byte of its own.
TKeyValues SplitConnectString(std::string_view s);

// The parts of an ADO connection string that concern the layer.
struct TOdbcConnectParams {
    std::string OdbcString;        // for SQLDriverConnect
    std::string Provider;          // as written; empty when absent
    bool PersistSecurityInfo = false;
    int ConnectTimeout = -1;       // "Connect Timeout" in seconds; -1 when absent
    std::string UserName, Password;  // the UID and PWD values
};
// Raises EDatabaseError for a provider other than MSDASQL.
TOdbcConnectParams ParseAdoConnectString(std::string_view ado);
// Builds the ODBC string of key/value pairs, each followed by ';': a value
// that would not read back as it is (blanks or control bytes at an end, a
// leading quote, a ';', '{' or '}') is braced, and so is the driver's name.
// SplitConnectString gives the pairs back as they were, for every key it
// could have given (trimmed, without '=' or ';'). Raises EDatabaseError for a
// value to be braced that ends with a lone lead byte: no closing brace could
// follow it.
std::string JoinOdbcString(const TKeyValues& kv);
// Replaces or adds a key (case-insensitive) in an ODBC string.
std::string SetOdbcKey(std::string_view odbcString, std::string_view key, std::string_view value);

// A connection string, or a line that may hold one (a command line such as
// #Connect "PWD=x;DSN=d" or #Set C = Password=x, a name given for a
// connection), as anything shows it: the echo, an error, a caption, the
// key=value lines. The value of every PWD or Password key is "****":
//   - a key in any case, with blanks (or control bytes) before its '=', that
//     begins a name: at the start, after a blank, '=', ':', ',', ';', '(',
//     a quote, a brace or a double-byte character; never after a letter, a
//     digit or '_' (APWD and PWDX are other keys);
//   - a quoted or braced value is hidden with its quotes (a doubled quote
//     stands for one inside); a bare one up to ';' or to the end of the
//     quoted word it stands in;
//   - a quoted or braced word is read, its doubled quotes as one, as a line
//     of its own (a connection string in a quoted value, such as ADO's
//     Extended Properties, or 'PWD=''a;b''');
//   - every value the connection-string reader (SplitConnectString) takes
//     for a password is hidden whole, as it reads it.
// Everything else stays byte for byte.
std::string MaskPasswords(std::string_view s);

// The completed connection string in the system's form: the provider first
// (when one was given), then the driver's completed pairs, values that would
// not read back bare in double quotes; the password is left out unless the security
// information is to be kept.
std::string CompletedAdoString(std::string_view odbcOut, const TOdbcConnectParams& p);

}  // namespace odbc
