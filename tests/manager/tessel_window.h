// The controls of Tessel's window as the core sees them, created in the user32 stand-in for tests, and what a person
// reads off them: items, selections, lines, enabled states and the status line.
#pragma once

#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

namespace tessel_test {

// Creates the device list, channel list, the three option lists with their English items, Save, Restore Defaults and
// the status line, and hands them to the core's globals. Destroying it destroys them, closes the device-information
// set and resets Tessel's state.
class TesselWindow {
 public:
  TesselWindow();
  ~TesselWindow();
  TesselWindow(const TesselWindow&) = delete;
  TesselWindow& operator=(const TesselWindow&) = delete;

 private:
  HWND frame_;  // parent of every control
};

std::vector<std::wstring> ComboItems(HWND combo);
int ComboSelection(HWND combo);
std::vector<std::wstring> ListLines(HWND list);
std::wstring WindowText(HWND window);

// What the settings panel shows: the three option lists' selections, and which lists and buttons can be used.
struct ShownSettings {
  int frameRate, mft, resolution;
  bool frameRateEnabled, mftEnabled, resolutionEnabled, saveEnabled, restoreEnabled;
  bool operator==(const ShownSettings&) const = default;
};
// The panel as Tessel sets it: `enabled` covers the frame-rate and resolution lists, Save and Restore Defaults.
ShownSettings Shown(int frameRate, int mft, int resolution, bool enabled, bool mftEnabled);
ShownSettings ShownNow();
void PrintTo(const ShownSettings& shown, std::ostream* out);

// The user picks an item of an option list.
void Pick(HWND combo, int item);

}  // namespace tessel_test
