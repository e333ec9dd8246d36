/*
 * Turns the words of a command line into one PgpCommand in a single pass from left to right, then
 * settles the operation once all words have been seen. Words starting with '+' are switches, words
 * starting with '-' hold either a key command or a bundle of option letters, and the rest become
 * operands. A later word can overwrite a setting made by an earlier one, so order matters. Bad
 * input leaves through a thrown PgpFailure, so the caller gets a whole command or none.
 */
#include "tools/nimbrel-pgp/CommandLine.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>

#include "tools/nimbrel-pgp/PgpFailure.h"

namespace nimbrel {

namespace {

// Since this cannot return, keyOperation and switchValue may end with a call to it and need no
// return value after it.
[[noreturn]] void usageFailure(const std::string& message) {
    throw PgpFailure(message, PgpFailure::UsageError);
}

std::string lowerCase(std::string text) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // bytes outside ASCII can have as plain char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The key command of "-k..." words: the letter after k chooses it; "-kxa" extracts in armour.
PgpOperation keyOperation(const std::string& letters, PgpCommand& command) {
    const char which = letters.size() > 1 ? letters[1] : '\0';
    const std::string rest = letters.size() > 2 ? letters.substr(2) : std::string();
    // Further v's are accepted, and all_of is true for an empty rest, so "kv" and "kvv" both view
    // keys while "kvx" falls through to the failure.
    if (which == 'v' && std::all_of(rest.cbegin(), rest.cend(), [](char c) { return c == 'v'; })) {
        return PgpOperation::ViewKeys;
    }
    if (which == 'a' && rest.empty()) {
        return PgpOperation::AddKeys;
    }
    if (which == 'r' && rest.empty()) {
        return PgpOperation::RemoveKey;
    }
    if (which == 'x' && (rest.empty() || rest == "a")) {
        command.armour = !rest.empty();
        return PgpOperation::ExtractKey;
    }
    usageFailure("Unknown key command '-" + letters + "'.");
}

// An empty value counts as on, so "+force" and "+force=" mean the same. The word itself is used
// only in the error message.
bool switchValue(const std::string& word, const std::string& value) {
    const std::string lower = lowerCase(value);
    if (lower.empty() || lower == "on" || lower == "yes" || lower == "1") {
        return true;
    }
    if (lower == "off" || lower == "no" || lower == "0") {
        return false;
    }
    usageFailure("Bad value in '" + word + "': use on or off.");
}

void applySwitch(const std::string& word, PgpCommand& command) {
    const std::string body = word.substr(1);
    // Only the first '=' splits: "+armor=off" gives "armor" and "off". Without one, equals is npos
    // and substr takes the whole body as the name.
    const size_t equals = body.find('=');
    const std::string name = lowerCase(body.substr(0, equals));
    const bool on =
        switchValue(word, equals == std::string::npos ? std::string() : body.substr(equals + 1));
    if (name == "clearsig") {
        command.clearSign = on;
    } else if (name == "batchmode") {
        command.batchMode = on;
    } else if (name == "force") {
        command.force = on;
    } else if (name == "armor") {
        command.armour = on;
    } else if (name == "textmode") {
        command.textMode = on;
    } else {
        usageFailure("Unknown configuration switch '" + word + "'.");
    }
}

// Advances the caller's index past the value, so the main loop does not read it again as an option
// or operand. With "-ou a b", o takes "a" and u takes "b".
std::string takeValue(const std::vector<std::string>& arguments, size_t& next, char letter) {
    if (next >= arguments.size()) {
        usageFailure(std::string("Option -") + letter + " needs an argument.");
    }
    return arguments[next++];
}

}  // namespace

PgpCommand parseCommandLine(const std::vector<std::string>& arguments) {
    PgpCommand command;
    bool keyCommand = false;
    bool help = false;
    for (size_t next = 0; next < arguments.size();) {
        const std::string& word = arguments[next++];
        if (word.starts_with('+') && word.size() > 1) {
            applySwitch(word, command);
            continue;
        }
        // A lone "-" or "+" is kept as an operand.
        if (!word.starts_with('-') || word.size() == 1) {
            command.operands.push_back(word);
            continue;
        }
        const std::string letters = lowerCase(word.substr(1));
        // Only a leading k makes a key command; in "-ek" the k reaches the switch below and is
        // rejected.
        if (letters.starts_with('k')) {
            if (keyCommand) {
                usageFailure("Only one key command at a time.");
            }
            keyCommand = true;
            command.operation = keyOperation(letters, command);
            continue;
        }
        for (const char letter : letters) {
            switch (letter) {
                case 'e':
                    command.encrypt = true;
                    break;
                case 'c':
                    command.conventional = true;
                    break;
                case 's':
                    command.sign = true;
                    break;
                case 'a':
                    command.armour = true;
                    break;
                case 't':
                    command.textMode = true;
                    break;
                case 'm':
                    command.eyesOnly = true;
                    break;
                case 'w':
                    command.wipe = true;
                    break;
                case 'h':
                    help = true;
                    break;
                case 'o':
                    command.outputFile = takeValue(arguments, next, letter);
                    break;
                case 'u':
                    command.signingId = takeValue(arguments, next, letter);
                    break;
                default:
                    usageFailure(std::string("Unknown option letter '") + letter + "' in '" + word +
                                 "'.");
            }
        }
    }
    // Checked after the loop so that "-e -kv" fails just as "-kv -e" does.
    const bool encryptOrSign = command.encrypt || command.conventional || command.sign;
    if (keyCommand && encryptOrSign) {
        usageFailure("A key command cannot be combined with -e, -c or -s.");
    }
    const char* layer = std::getenv(RemailerLayerVariable);
    command.remailerLayer = layer != nullptr && std::string_view(layer) == "1";
    // Help wins over any operation chosen above, but a usage error in any word has already thrown
    // by now.
    if (help) {
        command.operation = PgpOperation::Help;
    } else if (!keyCommand) {
        if (encryptOrSign) {
            command.operation = PgpOperation::EncryptOrSign;
        } else if (!command.operands.empty()) {
            // Operands with none of e, c or s mean decryption, even beside other letters, as in
            // "-a file". With no operands either, the operation keeps its initial value.
            command.operation = PgpOperation::Decrypt;
        }
    }
    return command;
}

}  // namespace nimbrel
