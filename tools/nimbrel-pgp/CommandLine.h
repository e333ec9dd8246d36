#pragma once

#include <string>
#include <vector>

namespace nimbrel {

// A PGP 2.x command line, taken apart.
//
// Option letters may be combined in one word ("-eatw") and in either case ("-KV"); "o" and
// "u" take the next argument as output file and signing user ID. "+name=value" words set
// configuration switches. The remaining words are the operands: the file first, then the user
// IDs; for the key commands the words after the command ("-kxa ID FILE").

enum class PgpOperation {
    Usage,          // nothing to do: print how to use the program
    Help,           // -h
    EncryptOrSign,  // e, c or s
    Decrypt,        // a bare file
    ViewKeys,       // -kv [ID [ring]]
    AddKeys,        // -ka FILE
    RemoveKey,      // -kr ID
    ExtractKey,     // -kx[a] ID FILE
};

struct PgpCommand {
    PgpOperation operation = PgpOperation::Usage;
    bool encrypt = false;       // e
    bool conventional = false;  // c
    bool sign = false;          // s
    bool armour = false;        // a
    bool textMode = false;      // t
    bool eyesOnly = false;      // m
    bool wipe = false;          // w
    bool clearSign = false;     // +clearsig=on
    bool batchMode = false;     // +batchmode=on
    bool force = false;         // +force=on: replace an existing output file without asking
    std::string outputFile;     // -o
    std::string signingId;      // -u
    std::vector<std::string> operands;
};

// Throws PgpFailure (usage error) for an unknown letter or switch, a missing argument of -o
// or -u, or a key command mixed with encryption or signing.
PgpCommand parseCommandLine(const std::vector<std::string>& arguments);

}  // namespace nimbrel
