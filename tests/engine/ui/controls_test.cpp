/*
 * Drives buttons, sliders and a label directly through their pointer, key and setter methods and
 * compares the commands that reach their parent. The parent is a recording widget under a test
 * application, which also holds the pointer capture that presses and drags take and give back.
 * Controls measure themselves from the images they are given but do not own them, so the fixture
 * or the test deletes the images. Several cases leave images or fonts out, since drawing and
 * measuring must cope without them.
 */
#include "engine/ui/controls.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/graphics/surface.h"
#include "support/test_app.h"

namespace {

// The comparison lets a whole vector of commands be checked at once, so order and surplus commands
// count as well as the values.
struct Sent {
  int command, p1, p2;
  bool operator==(const Sent& o) const { return command == o.command && p1 == o.p1 && p2 == o.p2; }
};

// The control's parent: records the commands it is sent.
class CHolder : public CWidget {
 public:
  using CWidget::CWidget;
  bool OnCommand(CWidget*, int command, int p1, int p2) override {
    sent.push_back({command, p1, p2});
    return true;
  }
  std::vector<Sent> sent;
};

class ControlsTest : public ::testing::Test {
 protected:
  // The holder is built on the application, so app must stay declared before it; it is then also
  // destroyed after it. The back buffer gives Draw a surface to work on.
  ControlsTest() : holder(&app, &app) {
    app.SetRoot(&app);
    app.backBuffer_ = app.CreateSurface();
    app.backBuffer_->Create(320, 240);
  }
  ~ControlsTest() override {
    // Runs after the test body, when buttons using these images are gone. Entries never filled are
    // null, and deleting null does nothing.
    for (CSurface*& s : images) delete s;
    DeleteSurface(app.backBuffer_);
  }
  // Call it once per test: it overwrites the three pointers, and the destructor deletes only the
  // last set. The array belongs to the fixture, so the button may go on using it for the whole
  // test.
  CSurface** ButtonImages(int w, int h) {
    for (CSurface*& s : images) {
      s = app.CreateSurface();
      s->Create(w, h);
    }
    return images;
  }

  CTestApp app;
  CHolder holder;
  CSurface* images[3] = {};
};

constexpr int kId = 42;

TEST_F(ControlsTest, ButtonWithoutImagesIsTwoByTwo) {
  CButton* button = CreateButton(&holder, kId, "Go", nullptr, nullptr, 255, 255, 255, 0, 0);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->GetSize().width, 2);
  EXPECT_EQ(button->GetSize().height, 2);
  // Drawing before there are images has to work too.
  button->Draw();
  button->SetImages(ButtonImages(30, 12));
  EXPECT_EQ(button->GetSize().width, 30);
  EXPECT_EQ(button->GetSize().height, 12);
  // Right and bottom edges lie outside.
  button->SetRect(10, 10, 999, 999);
  // The 999 by 999 given to SetRect does not count; the size stays that of the images. The last
  // point inside is therefore 10 + 30 - 1 = 39 across and 10 + 12 - 1 = 21 down.
  EXPECT_TRUE(button->HitTest(10, 10));
  EXPECT_TRUE(button->HitTest(39, 21));
  EXPECT_FALSE(button->HitTest(40, 15));
  EXPECT_FALSE(button->HitTest(15, 22));
  button->Draw();
  DetachAndDelete(button);
}

// A press sends 501 and a release sends 502, but only if the press was taken here and the pointer
// is inside at the release. Leaving in between does no harm: x = 80 is outside the columns 10 to
// 39, x = 20 is inside again, and the release there still sends 502.
TEST_F(ControlsTest, ButtonStylusAndKeys) {
  CButton* button = CreateButton(&holder, kId, "Go", ButtonImages(30, 12), nullptr, 255, 255, 255, 0, 0);
  ASSERT_NE(button, nullptr);
  button->SetRect(10, 10, 0, 0);
  struct Event {
    int type;  // a pointer type, or 0 for a key
    int x, y;
    int down;  // keys: 1 press, 0 release
  };
  struct Case {
    const char* name;
    bool enabledAfterFirst;  // the button is disabled after the first event when false
    std::vector<Event> events;
    std::vector<Sent> sent;
    bool capturedAfter;
  } cases[] = {
      {"down and up inside", true, {{kPointerDown, 15, 15, 0}, {kPointerUp, 16, 16, 0}},
       {{501, kId, 5}, {502, kId, 5}}, false},
      {"released outside", true, {{kPointerDown, 15, 15, 0}, {kPointerMove, 80, 15, 0}, {kPointerUp, 80, 15, 0}},
       {{501, kId, 5}}, false},
      {"out and back in", true,
       {{kPointerDown, 15, 15, 0}, {kPointerMove, 80, 15, 0}, {kPointerMove, 20, 15, 0}, {kPointerUp, 20, 15, 0}},
       {{501, kId, 5}, {502, kId, 5}}, false},
      {"an up without a press here", true, {{kPointerUp, 15, 15, 0}}, {}, false},
      {"disabled while captured", false, {{kPointerDown, 15, 15, 0}, {kPointerUp, 15, 15, 0}}, {{501, kId, 5}},
       false},
      {"Select press and release", true, {{0, 0, 0, 1}, {0, 0, 0, 0}}, {{501, kId, 5}, {502, kId, 5}}, false},
      {"a Select release whose press went elsewhere", true, {{0, 0, 0, 0}}, {}, false},
  };
  for (const Case& c : cases) {
    holder.sent.clear();
    // A row may have left the button disabled, and a disabled button would ignore the next press.
    button->SetEnabled(true);
    bool first = true;
    for (const Event& e : c.events) {
      if (e.type == 0) {
        // Select is answered as used even when its release finds no press, though nothing is sent
        // then.
        EXPECT_TRUE(button->OnKey(kActionSelect, e.down)) << c.name;
      } else {
        button->OnPointer(e.x, e.y, e.type);
      }
      // Disabling between press and release must suppress 502, yet the release still has to give
      // up the capture and the pressed state.
      if (first && !c.enabledAfterFirst) button->SetEnabled(false);
      first = false;
    }
    EXPECT_EQ(holder.sent, c.sent) << c.name;
    EXPECT_EQ(app.GetCapture() != nullptr, c.capturedAfter) << c.name;
    EXPECT_FALSE(button->IsPressed()) << c.name;
  }
  // Other keys are taken and do nothing.
  holder.sent.clear();
  button->SetEnabled(true);
  EXPECT_TRUE(button->OnKey(kActionLeft, 1));
  EXPECT_TRUE(holder.sent.empty());
  // Disabled, keys and the stylus pass on.
  button->SetEnabled(false);
  EXPECT_FALSE(button->OnKey(kActionSelect, 1));
  EXPECT_FALSE(button->OnPointer(15, 15, kPointerDown));
  EXPECT_TRUE(holder.sent.empty());
  DetachAndDelete(button);
}

TEST_F(ControlsTest, ADeletedButtonLeavesNoCapture) {
  CButton* button = CreateButton(&holder, kId, nullptr, ButtonImages(30, 12), nullptr, 255, 255, 255, 0, 0);
  button->OnPointer(1, 1, kPointerDown);
  EXPECT_EQ(app.GetCapture(), button);
  // A disabled button no longer takes events and so cannot give the capture back that way. Its
  // deletion has to, or the application would keep a pointer to a freed widget.
  button->SetEnabled(false);
  DetachAndDelete(button);
  EXPECT_EQ(app.GetCapture(), nullptr);
}

// A slider whose track length the test sets: the images only decide the size.
class CTrackSlider : public CSliderBase {
 public:
  CTrackSlider(CWidget* parent, int length) : CSliderBase(parent), length_(length) {}
  // With a length of 100 and a maximum of 100, a position and its value are the same number, which
  // leaves only the rounding to the step to be seen.
  int TrackLength() override { return length_; }

 private:
  int length_;
};

TEST_F(ControlsTest, SliderValueFromAPosition) {
  CTrackSlider slider(&holder, 100);
  slider.SetMax(100);
  slider.SetStep(4);
  struct Case {
    int position, value;
  } cases[] = {{-1, 0}, {0, 0}, {1, 0}, {2, 4}, {50, 52}, {51, 52}, {97, 96}, {99, 100}, {100, 100}, {250, 100}};
  for (const Case& c : cases) {
    slider.SetValueFromPosition(c.position);
    EXPECT_EQ(slider.Value(), c.value) << "position " << c.position;
    EXPECT_EQ(slider.ThumbPosition(), c.value) << "position " << c.position;
  }
  // A step of 0 counts as 1: every position is its own value.
  slider.SetStep(0);
  slider.SetValueFromPosition(37);
  EXPECT_EQ(slider.Value(), 37);
}

TEST_F(ControlsTest, SliderKeysStopAtTheEnds) {
  CTrackSlider slider(&holder, 100);
  slider.SetId(kId);
  slider.SetStep(10);
  // 95 + 10 is cut to the maximum of 100, which holds here without SetMax, and 5 - 10 is cut to 0.
  slider.SetValue(95);
  EXPECT_TRUE(slider.OnKey(kActionRight, 1));
  EXPECT_EQ(slider.Value(), 100);
  EXPECT_TRUE(slider.OnKey(kActionRight, 1));
  EXPECT_EQ(slider.Value(), 100);
  slider.SetValue(5);
  EXPECT_TRUE(slider.OnKey(kActionLeft, 1));
  EXPECT_EQ(slider.Value(), 0);
  EXPECT_FALSE(slider.OnKey(kActionLeft, 0)) << "releases are not used";
  EXPECT_FALSE(slider.OnKey(kActionUp, 1));
  // The second press at the end changes nothing but still sends 506. SetValue sends no command, so
  // there are three for the three presses.
  EXPECT_EQ(holder.sent, (std::vector<Sent>{{506, kId, 100}, {506, kId, 100}, {506, kId, 0}}));
  slider.SetStep(0);
  EXPECT_TRUE(slider.OnKey(kActionRight, 1));
  EXPECT_EQ(slider.Value(), 1) << "a step of 0 moves by one";
}

TEST_F(ControlsTest, SliderDragSends505AndTheReleaseSends506) {
  CTrackSlider slider(&holder, 100);
  slider.SetId(kId);
  slider.SetRect(20, 0, 0, 0);
  // Pointer positions are absolute, so the slider's left edge, 20, is taken off first.
  slider.OnPointer(20 + 50, 5, kPointerDown);
  EXPECT_TRUE(slider.IsDragging());
  EXPECT_EQ(app.GetCapture(), &slider);
  slider.OnPointer(20 + 97, 5, kPointerMove);
  // Past the end of the track but still followed because of the capture: 200 is clamped to 100.
  slider.OnPointer(20 + 200, 5, kPointerUp);
  EXPECT_FALSE(slider.IsDragging());
  EXPECT_EQ(app.GetCapture(), nullptr);
  // Values come out in steps of 4 without SetStep: 50 gives 52 and 97 gives 96. The release sends
  // 506 alone, with no 505 for its own change of value.
  EXPECT_EQ(holder.sent, (std::vector<Sent>{{505, kId, 52}, {505, kId, 96}, {506, kId, 100}}));
  // Moves and releases without the capture do nothing.
  holder.sent.clear();
  slider.OnPointer(20, 5, kPointerMove);
  slider.OnPointer(20, 5, kPointerUp);
  EXPECT_TRUE(holder.sent.empty());
}

TEST_F(ControlsTest, SliderMaximumClampsTheValue) {
  CTrackSlider slider(&holder, 100);
  slider.SetValue(80);
  // The value follows the maximum down from 80 to 40, which puts the thumb at the end of the
  // track: 40 of 40 over a length of 100.
  slider.SetMax(40);
  EXPECT_EQ(slider.Value(), 40);
  EXPECT_EQ(slider.ThumbPosition(), 100);
  // A maximum of 0 is raised to 1, so the range is never empty, and the value is cut to it.
  slider.SetMax(0);
  EXPECT_EQ(slider.Max(), 1);
  EXPECT_EQ(slider.Value(), 1);
  slider.SetValue(-3);
  EXPECT_EQ(slider.Value(), 0);
}

TEST_F(ControlsTest, SliderMeasuresItsImagesAndDrawsWithoutThem) {
  CSliderBase slider(&holder);
  slider.Draw();  // no images at all
  // Only the first image of each set exists, so the later draws must manage with null entries for
  // the focused and dragged states.
  CSurface* track[2] = {app.CreateSurface(), nullptr};
  CSurface* thumb[3] = {app.CreateSurface(), nullptr, nullptr};
  track[0]->Create(120, 8);
  thumb[0]->Create(10, 16);
  slider.SetImages(track, thumb);
  EXPECT_EQ(slider.TrackLength(), 120 - 16 - 8);
  EXPECT_EQ(slider.GetSize().width, 120 - 8);
  // The taller of the two images decides: 8 for the track, 16 for the thumb.
  EXPECT_EQ(slider.GetSize().height, 16);
  holder.SetFocus(&slider);  // the focused images are missing
  slider.Draw();
  slider.OnPointer(0, 0, kPointerDown);  // dragging image missing too
  slider.Draw();
  slider.OnPointer(0, 0, kPointerUp);
  // The slider still exists here and is destroyed later, so it must neither draw again nor delete
  // these surfaces itself.
  delete track[0];
  delete thumb[0];
}

TEST_F(ControlsTest, LabelWithoutFontOrTextKeepsItsSize) {
  CLabel label(&holder);
  EXPECT_EQ(label.GetKind(), kKindLabel);
  EXPECT_EQ(label.GetSize().width, 1);
  // The text is stored even though its size cannot be measured.
  label.SetText("hello");
  EXPECT_EQ(label.GetSize().width, 1) << "no font: nothing measured";
  EXPECT_STREQ(label.GetText(), "hello");
  label.Draw();
}

}  // namespace
