// Checks of Tessel.exe's resources: manifest, version block and application icon.
#pragma once

#include <string>

void CheckResources(const std::wstring& exePath);
