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

// OK: the three boxes' texts as they stand, disabled boxes included.
void ApplyAdvancedOptions(AppState& state, const AdvancedOptionBoxes& boxes);

}  // namespace nimbrel
