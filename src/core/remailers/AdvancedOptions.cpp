#include "core/remailers/AdvancedOptions.h"

#include "core/state/AppState.h"
#include "core/state/MessageModel.h"

namespace nimbrel {

namespace {

AdvancedOptionBox boxFor(const MessageModel& message, const QString& menuItem,
                         const QString& value) {
    if (!message.isChecked(menuItem)) {
        return {QStringLiteral("Option not selected"), false};
    }
    return {value, true};
}

}  // namespace

AdvancedOptionBoxes AdvancedOptionsOnOpening(const AppState& state, const MessageModel& message) {
    return {.latentTime = boxFor(message, QStringLiteral("RemailersLatent"), state.LatentTime),
            .subject = boxFor(message, QStringLiteral("RemailersHash"), QString()),
            .cutmarks = boxFor(message, QStringLiteral("RemailersCut"), state.Cutmarks)};
}

void ApplyAdvancedOptions(AppState& state, const AdvancedOptionBoxes& boxes) {
    state.LatentTime = boxes.latentTime.text;
    state.ReplacementSubject = boxes.subject.text;
    state.Cutmarks = boxes.cutmarks.text;
}

}  // namespace nimbrel
