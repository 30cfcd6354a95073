#pragma once
// Loading the system's font configuration is the largest single step of
// start-up, and nothing in it needs the application object. One of these,
// made before the application object, loads it on a thread of its own while
// the connection to the display is set up; the font database then finds it
// loaded. Lives until the application object has gone.

#include <thread>

class TFontWarmUp {
 public:
  TFontWarmUp();
  ~TFontWarmUp();
  TFontWarmUp(const TFontWarmUp&) = delete;
  TFontWarmUp& operator=(const TFontWarmUp&) = delete;

 private:
  std::thread loader_;
};
