// SPDX-License-Identifier: MIT
#pragma once

#include "system/names/filepath.h"

/// A window that can bring one file into view: its drive, its directory and
/// the file highlighted in the file list, the window in front.
class BrowserTarget
{
public:
    virtual ~BrowserTarget() = default;
    virtual void showInBrowser(const FilePath &path) = 0;
};
