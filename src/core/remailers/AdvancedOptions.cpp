#include "core/remailers/AdvancedOptions.h"

#include "core/remailers/RemailerTypeOptions.h"
#include "core/state/AppState.h"
#include "core/state/MessageModel.h"

#include <QRegularExpression>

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

QString LatentTimeRefusal(const QString& latentTime) {
    // ASCII digits only: a remailer reads no other.
    static const QRegularExpression readable(
        QStringLiteral("^(?:\\+[0-9]{1,2}|[01]?[0-9]|2[0-3]):[0-5][0-9]r?$"));
    if (readable.match(latentTime.trimmed()).hasMatch()) {
        return {};
    }
    return QStringLiteral(
               "Latent time \"%1\" is not one that remailers read.  Use +H:MM or "
               "+HH:MM (that many hours and minutes later) or HH:MM (at that time of "
               "day), with an r after it for a random delay of up to that time.")
        .arg(latentTime);
}

}  // namespace nimbrel
