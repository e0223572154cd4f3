// SPDX-License-Identifier: MIT
#include "shared/sharedstate.h"

std::optional<int> TypeIndexValue::toIndex() const
{
    if (m_number)
        return m_number;
    bool ok = false;
    const int value = m_text.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

QString TypeIndexValue::toLine() const
{
    if (!m_number)
        return m_text;
    // A number is written with its sign position as a blank when it is not
    // negative, and one blank after it.
    return (*m_number < 0 ? QString::number(*m_number) : u' ' + QString::number(*m_number)) + u' ';
}

SharedState &Shared()
{
    static SharedState state;
    return state;
}

void ResetSharedState()
{
    Shared() = SharedState();
}
