#pragma once

#include <QWidget>

// Form12, "Loading Nimbrel...": the splash window start-up shows while it loads. It holds one
// picture, Picture1, and does nothing of its own.
class Form12 : public QWidget {
    Q_OBJECT
  public:
    explicit Form12(QWidget* parent = nullptr);
};
