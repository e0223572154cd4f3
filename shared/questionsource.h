// SPDX-License-Identifier: MIT
#pragma once

#include "system/names/filepath.h"

/// A window that can ask the question about one of its files: the question
/// dialog reads the file from it when the user answers.
class QuestionSource
{
public:
    virtual ~QuestionSource() = default;
    virtual FilePath questionFile() const = 0;
};
