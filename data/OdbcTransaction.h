// How a transaction of a connection ended, as the connection tells its
// windows (TOdbcConnection::OnTransactionEnded): every way it can end is
// told there once, whoever ended it.
#pragma once

namespace odbc {
enum class TTransactionEnd {
    Committed,     // a commit the server made: #Commit, a typed COMMIT or END
    RolledBack,    // a rollback, typed or the driver's, or a commit the server turned into one
    ServerEnded,   // the server ended it on its own with an error: its changes are undone
    Lost,          // the connection went, and the transaction with it
};
}  // namespace odbc
