// SPDX-License-Identifier: MIT
// How long one name takes to match against hostile patterns, beside an
// ordinary one. Prints the median time per match over several rounds.
//   bench_pattern
#include "system/names/pattern.h"

#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Times FilePattern::matches on a table of pattern and name pairs and prints one figure for each.
// main builds each pattern, then hands it here with its name and repeat count; seven rounds are
// timed, each divided by that count, and the middle one is returned. The count must be above zero,
// as it is the divisor.
double nanosecondsPerMatch(const FilePattern &pattern, const QString &name, int matches)
{
    std::vector<double> rounds;
    // Volatile, so the compiler must store each result and cannot drop the loop's matches as
    // unused.
    volatile bool sink = false;
    for (int round = 0; round < 7; ++round) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < matches; ++i)
            sink = pattern.matches(name);
        rounds.push_back(double(timer.nsecsElapsed()) / matches);
    }
    (void)sink;
    std::sort(rounds.begin(), rounds.end());
    // With seven sorted rounds this is index 3, so a few disturbed rounds do not move the figure.
    return rounds[rounds.size() / 2];
}

} // namespace

int main()
{
    // Holds no b, so the patterns below that need one must fail against it.
    const QString longName = QString(255, u'a');
    struct Case
    {
        const char *what;
        QString pattern;
        QString name;
        int matches;
    };
    const std::vector<Case> cases = {
        {"*.txt against report.txt", QStringLiteral("*.txt"), QStringLiteral("report.txt"), 200000},
        {"*a*a*a*a*a*a*b against 255 a's", QStringLiteral("*a*a*a*a*a*a*b"), longName, 20000},
        {"(*a) x 100, *b against 255 a's",
         QStringLiteral("*a").repeated(100) + QStringLiteral("*b"), longName, 2000},
        {"(*a) x 127, *b against 255 a's",
         QStringLiteral("*a").repeated(127) + QStringLiteral("*b"), longName, 2000},
        {"(*a) x 15000, b (30 001 characters) against 255 a's",
         QStringLiteral("*a").repeated(15000) + QStringLiteral("b"), longName, 2000},
        {"10 000 stars, then b, against 255 a's", QString(10000, u'*') + QStringLiteral("b"),
         longName, 2000},
        {"(?*) x 120, b against 255 a's", QStringLiteral("?*").repeated(120) + QStringLiteral("b"),
         longName, 2000},
    };
    for (const Case &c : cases) {
        // Built outside the timed loop, so the figure leaves out the cost of constructing the
        // pattern.
        const FilePattern pattern(c.pattern);
        std::printf("%-55s %10.0f ns per match\n", c.what,
                    nanosecondsPerMatch(pattern, c.name, c.matches));
    }
    return 0;
}
