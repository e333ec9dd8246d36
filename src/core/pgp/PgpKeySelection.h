#pragma once

#include <QString>

namespace nimbrel {

class EngineDialogs;
class MessageModel;
struct AppState;

// Which user IDs an encryption run encrypts to.

// An encrypted message and an encrypted file add the own key in different forms.
enum class EncryptTarget { Message, File };

// Sets SelectedKeyIds for encrypting to userId: the multiple-keys dialog when "Use multiple
// keys" is checked; else userId itself when a line of PUBKEYS.OUT contains it, or the key
// chooser's answer when none does; then the own key when "Encrypt to self" is checked.
// Returns false when the user cancelled. Throws RuntimeFailure when PUBKEYS.OUT cannot be read.
bool selectEncryptionKeys(AppState& state, const MessageModel& message, EngineDialogs& dialogs,
                          const QString& userId, EncryptTarget target);

// "Encrypt to self" for a message: the recipient and the own ID reduced to their bracketed
// addresses when they have one, behind one opening double quote. ownKeyId carries its own
// double quotes, so the closing one comes from it.
QString withSelfForMessage(const QString& selectedKeyIds, const QString& ownKeyId);

// "Encrypt to self" for a file: the own ID (with its double quotes) after a blank.
QString withSelfForFile(const QString& selectedKeyIds, const QString& ownKeyId);

}  // namespace nimbrel
