#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "tools/nimbrel-pgp/Utf8Text.h"

namespace nimbrel {

// The conversation with the person at the terminal, when there is one. Texts are UTF-8.
//
// Questions are asked only when standard input and standard error are terminals and batch
// mode is off; otherwise the caller takes the answer that lets a headless run go on.
class Terminal {
  public:
    explicit Terminal(bool batchMode);

    bool interactive() const { return m_interactive; }

    // Asks a yes/no question on the terminal; only "y" or "yes" counts as yes.
    bool confirm(std::string_view question) const;
    template <Utf8Text Text>
    bool confirm(const Text& question) const {
        return confirm(std::string_view(question.toStdString()));
    }

    // Asks for a pass phrase on the terminal with its echo turned off, as PGP 2.x did, so that
    // it works wherever the terminal does (no pinentry window is needed). keyHint is gpg's
    // "<long key ID> <user ID>" of the secret key to unlock, or empty for a conventional pass
    // phrase. The answer goes into buffer (NUL-terminated, at most capacity - 1 bytes), which
    // the caller wipes; nothing of it is echoed or kept. False when there is no terminal to ask
    // on or the input ended.
    bool askPassphrase(std::string_view keyHint, char* buffer, std::size_t capacity) const;
    // As askPassphrase for a new conventional pass phrase, typed twice; false also when the two
    // differ.
    bool askNewPassphrase(char* buffer, std::size_t capacity) const;

    // A progress message: standard error.
    static void note(std::string_view text);
    // Why the run failed, or a warning: standard error, each line in the form the program
    // shows in its reports.
    static void diagnose(std::string_view text);
    // Results meant for the reader or a redirection: standard output.
    static void say(std::string_view text);
    // Bytes shown as they are (a decrypted text), on standard output.
    static void show(std::string_view bytes);

    template <Utf8Text Text>
    static void note(const Text& text) {
        note(std::string_view(text.toStdString()));
    }
    template <Utf8Text Text>
    static void diagnose(const Text& text) {
        diagnose(std::string_view(text.toStdString()));
    }
    template <Utf8Text Text>
    static void say(const Text& text) {
        say(std::string_view(text.toStdString()));
    }
    template <Utf8Text Text>
    static void show(const Text& bytes) {
        show(std::string_view(bytes.toStdString()));
    }

  private:
    bool m_interactive;
};

// True when NIMBREL_PGP_BATCH is set to a value other than "" or "0".
bool batchRequestedByEnvironment();

}  // namespace nimbrel
