// SPDX-License-Identifier: MIT
// The media-control commands on any text: never a crash or a hang, and an
// "open" it accepts names a path and an alias that, written back as a
// command, are read the same again.
#include "system/programs/mediacontrol.h"

#include <QString>

#include <cstdlib>
#include <memory>

namespace {

class Recording : public MediaBackend
{
public:
    explicit Recording(QString *opened) : m_opened(opened) {}
    int open(const QString &path) override
    {
        *m_opened = path;
        return MediaOk;
    }
    int play() override { return MediaOk; }
    void close() override {}

private:
    QString *m_opened;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString command =
        QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QString path;
    MediaControl mci(std::make_unique<Recording>(&path));
    if (mci.sendString(command) != MediaOk || path.isEmpty())
        return 0;
    QString again;
    MediaControl second(std::make_unique<Recording>(&again));
    if (second.sendString(QStringLiteral("open ") + path + QStringLiteral(" alias ") +
                          mci.openAlias()) != MediaOk ||
        again != path || second.openAlias() != mci.openAlias())
        abort();
    return 0;
}
