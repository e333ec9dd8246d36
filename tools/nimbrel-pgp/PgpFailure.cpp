/*
 * Builds a failure from a Qt string and an exit code.
 */
#include "tools/nimbrel-pgp/PgpFailure.h"

namespace nimbrel {

PgpFailure::PgpFailure(QString message, int exitCode)
    : m_message(std::move(message)), m_exitCode(exitCode), m_what(m_message.toStdString()) {}

}  // namespace nimbrel
