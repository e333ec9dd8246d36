#pragma once

#include <QWidget>

namespace nimbrel {

// SplashWindow, "Loading Nimbrel...": the splash window start-up shows while it loads. It holds one
// picture, Picture1, and does nothing of its own.
class SplashWindow : public QWidget {
    Q_OBJECT
  public:
    explicit SplashWindow(QWidget* parent = nullptr);
};

}  // namespace nimbrel
