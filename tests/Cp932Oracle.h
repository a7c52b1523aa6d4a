// What iconv itself does with a character of the BMP on its way into CP932
// and back: the measure the codec's account of lost characters is tested against.
#pragma once
#include <iconv.h>

#include <cstdint>
#include <string>

namespace testutil {

enum class TOracleFate { Exact, LookAlike, Substitute };

class TCp932Oracle {
public:
    TCp932Oracle() : FEn(iconv_open("CP932", "UTF-16LE")), FDe(iconv_open("UTF-16LE", "CP932")) {}
    ~TCp932Oracle() {
        if (FEn != Bad()) iconv_close(FEn);
        if (FDe != Bad()) iconv_close(FDe);
    }
    TCp932Oracle(const TCp932Oracle&) = delete;
    TCp932Oracle& operator=(const TCp932Oracle&) = delete;
    bool Ok() const { return FEn != Bad() && FDe != Bad(); }

    // The fate of code unit Cp (a lone surrogate has no form); Bytes gets the
    // CP932 form iconv writes ("?" where it has none), Back what that form
    // reads back as.
    TOracleFate Fate(uint32_t Cp, std::string& Bytes, uint32_t& Back) {
        Bytes = "?";
        Back = 0;
        char in[2] = {static_cast<char>(Cp & 0xFF), static_cast<char>(Cp >> 8)};
        char* ip = in;
        size_t il = 2;
        char out[8];
        char* op = out;
        size_t ol = sizeof out;
        iconv(FEn, nullptr, nullptr, nullptr, nullptr);
        if (iconv(FEn, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || op == out) return TOracleFate::Substitute;
        Bytes.assign(out, static_cast<size_t>(op - out));
        char* bp = &Bytes[0];
        size_t bl = Bytes.size();
        unsigned char u[8];
        char* up = reinterpret_cast<char*>(u);
        size_t ul = sizeof u;
        iconv(FDe, nullptr, nullptr, nullptr, nullptr);
        if (iconv(FDe, &bp, &bl, &up, &ul) == static_cast<size_t>(-1) || sizeof u - ul != 2) return TOracleFate::Substitute;
        Back = static_cast<uint32_t>(u[0] | u[1] << 8);
        return Back == Cp ? TOracleFate::Exact : TOracleFate::LookAlike;
    }

private:
    static iconv_t Bad() { return reinterpret_cast<iconv_t>(-1); }
    iconv_t FEn, FDe;
};

}  // namespace testutil
