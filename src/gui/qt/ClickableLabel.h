#pragma once

#include <QLabel>

namespace nimbrel {

// A caption that acts on a click, as the To: caption and the nym reminder do.
class ClickableLabel : public QLabel {
    Q_OBJECT
  public:
    using QLabel::QLabel;

  signals:
    void clicked();

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace nimbrel
