#pragma once

namespace nimbrel {

// The main window's placement as the settings store saves it when the window closes.
class WindowGeometry {
  public:
    enum class State { Normal, Minimised, Maximised };

    virtual ~WindowGeometry() = default;

    virtual State windowState() const = 0;
    // Position and size of the normal window, in twips.
    virtual int topTwips() const = 0;
    virtual int leftTwips() const = 0;
    virtual int widthTwips() const = 0;
    virtual int heightTwips() const = 0;
};

}  // namespace nimbrel
