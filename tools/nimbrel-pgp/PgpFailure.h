#pragma once

#include <exception>
#include <string>
#include <utility>

#include "tools/nimbrel-pgp/Utf8Text.h"

namespace nimbrel {

// A failed PGP command: its message goes to standard error and the program exits with the code.
//
// The message is UTF-8 (see Utf8Text.h).
class PgpFailure : public std::exception {
  public:
    explicit PgpFailure(std::string message, int exitCode = GeneralError)
        : m_message(std::move(message)), m_exitCode(exitCode) {}
    template <Utf8Text Text>
    explicit PgpFailure(const Text& message, int exitCode = GeneralError)
        : PgpFailure(message.toStdString(), exitCode) {}

    const std::string& message() const { return m_message; }
    int exitCode() const { return m_exitCode; }
    const char* what() const noexcept override { return m_message.c_str(); }

    static constexpr int GeneralError = 1;
    static constexpr int UsageError = 2;

  private:
    std::string m_message;
    int m_exitCode;
};

}  // namespace nimbrel
