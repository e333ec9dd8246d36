#pragma once

#include <QString>

namespace nimbrel {

class MessageModel;
struct AppState;

// The boxes of the advanced remailer options as they open: each option that is not checked in
// the Remailers menu has its box disabled with "Option not selected".
struct AdvancedOptionBox {
    QString text;
    bool enabled = true;
};

struct AdvancedOptionBoxes {
    AdvancedOptionBox latentTime;  // LatentTime when "Use latent time" is checked
    AdvancedOptionBox subject;     // always empty when "Replace subject" is checked
    AdvancedOptionBox cutmarks;    // Cutmarks when "Use cutmarks" is checked
};

AdvancedOptionBoxes AdvancedOptionsOnOpening(const AppState& state, const MessageModel& message);

// OK: the texts of the enabled boxes. A disabled box only shows that its option is not checked;
// its value stays as it was for when the option is checked again.
void ApplyAdvancedOptions(AppState& state, const AdvancedOptionBoxes& boxes);

// A latent time or cutmarks text as read from the settings file. Earlier versions stored the
// dialog's cancel marker "zip" and the greyed boxes' "Option not selected" there; neither is a
// value a remailer should receive, so both read as empty.
QString StoredAdvancedValue(const QString& stored);

// "" when remailers read the latent time, else the reason, naming the forms they read: +H:MM
// or +HH:MM (hours and minutes from now), H:MM or HH:MM (a time of day), each with an optional
// r for a random delay of up to that time; blanks around it are allowed. Anything else a
// remailer takes for some other time, or for none.
QString LatentTimeRefusal(const QString& latentTime);

}  // namespace nimbrel
