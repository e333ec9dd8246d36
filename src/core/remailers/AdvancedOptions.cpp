/*
 * Fills the advanced option boxes from AppState and copies them back on OK. Whether an option
 * applies is decided once, on opening, and kept as the box's enabled flag; that flag later decides
 * which values OK may overwrite, so the caption of a greyed box does not end up in a setting.
 */
#include "core/remailers/AdvancedOptions.h"

#include "core/remailers/RemailerTypeOptions.h"
#include "core/state/AppState.h"
#include "core/state/MessageModel.h"

namespace nimbrel {

namespace {

const QString NotSelectedCaption = QStringLiteral("Option not selected");

AdvancedOptionBox boxFor(const AppState& state, const MessageModel& message,
                         const QString& menuItem, const QString& value) {
    if (!RemailerOptionApplies(message, state, menuItem)) {
        return {NotSelectedCaption, false};
    }
    return {value, true};
}

}  // namespace

AdvancedOptionBoxes AdvancedOptionsOnOpening(const AppState& state, const MessageModel& message) {
    return {
        .latentTime = boxFor(state, message, QStringLiteral("RemailersLatent"), state.LatentTime),
        .subject = boxFor(state, message, QStringLiteral("RemailersHash"), QString()),
        .cutmarks = boxFor(state, message, QStringLiteral("RemailersCut"), state.Cutmarks)};
}

void ApplyAdvancedOptions(AppState& state, const AdvancedOptionBoxes& boxes) {
    const auto apply = [](QString& value, const AdvancedOptionBox& box) {
        if (box.enabled) {
            value = box.text;
        }
    };
    apply(state.LatentTime, boxes.latentTime);
    // This box opens empty, so OK without typing anything clears an earlier ReplacementSubject.
    apply(state.ReplacementSubject, boxes.subject);
    apply(state.Cutmarks, boxes.cutmarks);
}

QString StoredAdvancedValue(const QString& stored) {
    // The whole text is compared: "zip" reads as empty, while "zip here" is kept.
    if (stored == QLatin1String("zip") || stored == NotSelectedCaption) {
        return {};
    }
    return stored;
}

}  // namespace nimbrel
