/*
 * Copies the configured header names into the message's rows and shows just the rows that have
 * one.
 */
#include "core/mail/HeaderLabels.h"

#include "core/state/AppState.h"
#include "core/state/MessageModel.h"

namespace nimbrel {

void ApplyHeaderLabels(MessageModel& message, const AppState& state) {
    for (int row = 1; row <= MessageModel::HeaderRowCount; ++row) {
        const QString& name = state.mailHeader(row);
        // An unnamed row is hidden but keeps its earlier caption.
        if (!name.isEmpty()) {
            message.setHeaderCaption(row, name);
        }
        message.setHeaderVisible(row, !name.isEmpty());
    }
}

}  // namespace nimbrel
