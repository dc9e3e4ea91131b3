/*
 * Checks that PumpPaintMessages dispatches a pending repaint but leaves a posted user event queued
 * for the next full event pass, and that FreeAndNilBitmap accepts a null pointer and sets a held
 * one to null.
 */
#include "common/TextRoutinesWindows.h"

#include "common/TextRoutines.h"
#include "platform/ui/QtBridge.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace {
class CountingWidget : public QWidget {
public:
  int paints = 0;
  int customEvents = 0;

protected:
  void paintEvent(QPaintEvent*) override { ++paints; }
  void customEvent(QEvent*) override { ++customEvents; }
};
} // namespace

TEST(TextRoutines, PumpPaintMessagesLetsOnlyRepaintsThrough) {
  ui_bridge::EnsureApplication();
  CountingWidget widget;
  widget.resize(50, 50);
  widget.show();
  QCoreApplication::processEvents();
  // Reset after the first show's paints, so the count checked below comes only from the update
  // request.
  widget.paints = 0;
  widget.update();
  QCoreApplication::postEvent(&widget, new QEvent(QEvent::User));
  PumpPaintMessages();
  EXPECT_GE(widget.paints, 1);
  EXPECT_EQ(widget.customEvents, 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(widget.customEvents, 1);

  QWidget* none = nullptr;
  FreeAndNilBitmap(none); // nothing held: nothing happens
  auto* held = new QWidget;
  FreeAndNilBitmap(held);
  EXPECT_EQ(held, nullptr);
}
