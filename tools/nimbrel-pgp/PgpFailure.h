#pragma once

#include <QString>
#include <exception>
#include <string>

namespace nimbrel {

// A failed PGP command: its message goes to standard error and the program exits with the code.
class PgpFailure : public std::exception {
  public:
    explicit PgpFailure(QString message, int exitCode = GeneralError);
    const QString& message() const { return m_message; }
    int exitCode() const { return m_exitCode; }
    const char* what() const noexcept override { return m_what.c_str(); }

    static constexpr int GeneralError = 1;
    static constexpr int UsageError = 2;

  private:
    QString m_message;
    int m_exitCode;
    std::string m_what;
};

}  // namespace nimbrel
