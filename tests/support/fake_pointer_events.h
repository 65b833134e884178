#pragma once

#include "platform/pointer_events.h"

namespace tw::test {

// Pointer activity a test makes up: it moves the pointer, presses and scrolls.
class FakePointerEvents final : public PointerEvents {
public:
    bool start(Handlers handlers) override {
        if (!available) return false;
        handlers_ = std::move(handlers);
        ++startCount;
        running = true;
        return true;
    }
    void stop() override {
        handlers_ = {};
        running = false;
    }
    QPointF location() const override { return position; }
    bool isLeftButtonPressed() const override { return leftPressed; }

    void moveTo(QPointF p) {
        position = p;
        if (handlers_.moved) handlers_.moved();
    }
    void scroll(double deltaY) {
        if (handlers_.scrolled) handlers_.scrolled(deltaY);
    }
    // Each press has a time of its own, one later than the last.
    void pressLeft() {
        leftPressed = true;
        ++time;
        if (handlers_.leftDown) handlers_.leftDown(time);
        if (handlers_.buttonDown) handlers_.buttonDown(time);
    }
    // Another button than the left, with a time of its own.
    void pressButton() {
        ++time;
        if (handlers_.buttonDown) handlers_.buttonDown(time);
    }
    void releaseLeft() {
        leftPressed = false;
        if (handlers_.leftUp) handlers_.leftUp();
    }

    bool available = true;
    bool running = false;
    int startCount = 0;
    QPointF position;
    bool leftPressed = false;
    EventTime time = 1000;

private:
    Handlers handlers_;
};

} // namespace tw::test
