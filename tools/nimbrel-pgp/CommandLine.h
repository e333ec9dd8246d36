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
    // The output is a layer that a remailer opens (RemailerLayerVariable is set): it names no
    // program, in no armour header line and no literal file name.
    bool remailerLayer = false;
    std::string outputFile;  // -o
    std::string signingId;   // -u
    std::vector<std::string> operands;
};

// Set to 1 in the environment of a run that writes a layer for a remailer. PGP 2.x's command
// lines have no word for it, and the launchers pass their environment on.
inline constexpr char RemailerLayerVariable[] = "NIMBREL_PGP_REMAILER_LAYER";

// Throws PgpFailure (usage error) for an unknown letter or switch, a missing argument of -o
// or -u, or a key command mixed with encryption or signing.
PgpCommand parseCommandLine(const std::vector<std::string>& arguments);

}  // namespace nimbrel
