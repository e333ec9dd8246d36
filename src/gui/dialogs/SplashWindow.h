#pragma once

#include <QWidget>

namespace nimbrel {

// SplashWindow, "Loading Nimbrel...": the splash window start-up shows while it loads. It holds one
// picture and does nothing of its own.
// Controls (object name: role): Picture1 picture.
class SplashWindow : public QWidget {
    Q_OBJECT
  public:
    explicit SplashWindow(QWidget* parent = nullptr);
};

}  // namespace nimbrel
