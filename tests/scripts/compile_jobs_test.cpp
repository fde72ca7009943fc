// scripts/compile-jobs over fixture copies of /proc/meminfo,
// /proc/self/cgroup, /proc/self/mountinfo and the memory control groups'
// files: a machine alone, a machine with many or few processors for its
// memory, cgroup v1 and v2 limits (the group's own and a parent's, with what
// the group already uses), a group seen from inside its own namespace.

#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace torvel {
namespace {

constexpr qint64 kMiB = 1 << 20;
constexpr qint64 kGiB = qint64(1) << 30;

void writeFixture(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(content);
}

QByteArray number(qint64 n) { return QByteArray::number(n) + "\n"; }

// A memory control group's files: its limit (empty for none: "max" in v2,
// v1's number near 2^63), what it uses and the inactive file cache.
struct Group {
    QString path; // below the mount point
    qint64 limit = -1;
    qint64 used = 0;
    qint64 inactiveFile = 0;
};

struct JobsCase {
    const char *name;
    int processors;
    qint64 memAvailable;
    std::vector<int> peaksMiB; // the heaviest compiles, heaviest first, then every other
    QByteArray selfCgroup;     // /proc/self/cgroup
    QByteArray mountinfo;      // /proc/self/mountinfo
    const char *version;       // "v1", "v2" or "" for no groups
    QString mountPoint;        // where the groups' files are
    std::vector<Group> groups;
    int expectedJobs;
    const char *expectedBound;       // "the processors" or "the memory"
    const char *expectedWhyContains; // a piece of the reason
};

const QByteArray kV2Mount = "30 25 0:26 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw\n";
const QByteArray kV1Mounts = "30 25 0:26 / /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpu\n"
                             "31 25 0:27 / /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory\n"
                             "32 25 0:28 / /sys/fs/cgroup/unified rw - cgroup2 cgroup2 rw\n";
const qint64 kV1NoLimit = 9223372036854771712LL;

class CompileJobs : public ::testing::TestWithParam<JobsCase> {};

TEST_P(CompileJobs, TakeAsManyCompilesAsTheProcessorsAndTheTightestMemoryLimitAllow)
{
    const JobsCase &c = GetParam();
    test::TempDir dir;
    const QString fs = dir.file("fs");
    writeFixture(dir.file("meminfo"), "MemTotal:       24676352 kB\nMemFree:          100000 kB\nMemAvailable:   " +
                                          QByteArray::number(c.memAvailable / 1024) + " kB\n");
    writeFixture(dir.file("cgroup"), c.selfCgroup);
    writeFixture(dir.file("mountinfo"), c.mountinfo);
    const bool v2 = QByteArray(c.version) == "v2";
    for (const Group &g : c.groups) {
        const QString folder = fs + c.mountPoint + g.path;
        if (v2) {
            writeFixture(folder + "/memory.max", g.limit < 0 ? "max\n" : number(g.limit));
            writeFixture(folder + "/memory.current", number(g.used));
            writeFixture(folder + "/memory.stat", "anon 1\ninactive_file " + QByteArray::number(g.inactiveFile) + "\n");
        } else {
            writeFixture(folder + "/memory.limit_in_bytes", number(g.limit < 0 ? kV1NoLimit : g.limit));
            writeFixture(folder + "/memory.usage_in_bytes", number(g.used));
            writeFixture(folder + "/memory.stat",
                         "cache 5\ninactive_file 7\ntotal_inactive_file " + QByteArray::number(g.inactiveFile) + "\n");
        }
    }

    QProcess process;
    QStringList arguments{QStringLiteral(TORVEL_SOURCE_DIR "/scripts/compile-jobs")};
    for (int peak : c.peaksMiB)
        arguments << QString::number(peak);
    process.start("python3", arguments + QStringList{"--processors", QString::number(c.processors), "--meminfo",
                                                     dir.file("meminfo"), "--self-cgroup", dir.file("cgroup"),
                                                     "--mountinfo", dir.file("mountinfo"), "--fs-root", fs});
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    ASSERT_EQ(process.exitCode(), 0) << errors.toStdString();
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << lines.join('|').toStdString();
    EXPECT_EQ(lines[0].toInt(), c.expectedJobs) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("bound by ") + c.expectedBound)) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(QString::fromUtf8(c.expectedWhyContains))) << lines[1].toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Machines, CompileJobs,
    ::testing::Values(
        // The run's own machine: 15 processors, 23 GiB, a tenth of it kept;
        // the type registrations' batch takes 3.9 GB, every other compile 2.4.
        JobsCase{"FifteenCoresTwentyThreeGiB",
                 15,
                 23 * kGiB,
                 {3900, 2400},
                 "0::/\n",
                 "",
                 "",
                 "",
                 {},
                 8,
                 "the memory",
                 "MemAvailable 23.0 GiB"},
        // A 16-core laptop with 16 GiB, 12 of them free.
        JobsCase{
            "SixteenCoresTwelveGiBFree", 16, 12 * kGiB, {3900, 2400}, "0::/\n", "", "", "", {}, 3, "the memory", ""},
        // CI's two cores with plenty of memory: the processors bind.
        JobsCase{
            "TwoCoresPlentyOfMemory", 2, 64 * kGiB, {3900, 2400}, "0::/\n", "", "", "", {}, 2, "the processors", ""},
        // Less than the heaviest compile's memory: still one at a time.
        JobsCase{"LessThanOneCompile", 8, 1 * kGiB, {3900, 2400}, "0::/\n", "", "", "", {}, 1, "the memory", ""},
        // The sanitizer build's two heavy compiles, then the others: the two
        // heavy ones and four others fit side by side in 23 GiB.
        JobsCase{"SeveralHeavyCompiles",
                 15,
                 23 * kGiB,
                 {5700, 4000, 2700},
                 "0::/\n",
                 "",
                 "",
                 "",
                 {},
                 6,
                 "the memory",
                 "compiles of 5700, 4000, then 2700 MiB each"},
        // cgroup v2, an 8 GiB memory.max on the run's group that uses 3 GiB,
        // 1 GiB of it inactive file cache: 6 GiB left, 1 GiB of it kept.
        JobsCase{"CgroupV2LimitLessWhatTheGroupUses",
                 15,
                 23 * kGiB,
                 {1000, 1000},
                 "0::/ci.slice/run\n",
                 kV2Mount,
                 "v2",
                 "/sys/fs/cgroup",
                 {{"/ci.slice/run", 8 * kGiB, 3 * kGiB, 1 * kGiB}, {"/ci.slice", -1, 0, 0}},
                 5,
                 "the memory",
                 "the cgroup v2 limit at /sys/fs/cgroup/ci.slice/run leaves 6.0 GiB"},
        // cgroup v2, the parent's limit is the tighter one.
        JobsCase{"CgroupV2ParentLimitIsTighter",
                 15,
                 23 * kGiB,
                 {1000, 1000},
                 "0::/ci.slice/run\n",
                 kV2Mount,
                 "v2",
                 "/sys/fs/cgroup",
                 {{"/ci.slice/run", 8 * kGiB, 1 * kGiB, 0}, {"/ci.slice", 6 * kGiB, 2 * kGiB, 0}},
                 3,
                 "the memory",
                 "the cgroup v2 limit at /sys/fs/cgroup/ci.slice leaves 4.0 GiB"},
        // cgroup v2 without a limit ("max" all the way up): the machine's figure.
        JobsCase{"CgroupV2WithoutALimit",
                 4,
                 23 * kGiB,
                 {3900, 2400},
                 "0::/user.slice\n",
                 kV2Mount,
                 "v2",
                 "/sys/fs/cgroup",
                 {{"/user.slice", -1, 5 * kGiB, 0}, {"", -1, 0, 0}},
                 4,
                 "the processors",
                 "MemAvailable 23.0 GiB"},
        // Inside a cgroup namespace the group is the mount's root.
        JobsCase{"CgroupV2SeenFromItsOwnNamespace",
                 15,
                 23 * kGiB,
                 {1000, 1000},
                 "0::/\n",
                 kV2Mount,
                 "v2",
                 "/sys/fs/cgroup",
                 {{"", 8 * kGiB, 2 * kGiB, 0}},
                 5,
                 "the memory",
                 "leaves 6.0 GiB"},
        // cgroup v1 (as on the project's machines), an 8 GiB limit of the
        // run's own group using 1 GiB with 0.5 GiB of inactive file cache.
        JobsCase{"CgroupV1Limit",
                 15,
                 23 * kGiB,
                 {3900, 2400},
                 "4:memory:/process_api/run/ci8g\n2:cpu:/\n0::/\n",
                 kV1Mounts,
                 "v1",
                 "/sys/fs/cgroup/memory",
                 {{"/process_api/run/ci8g", 8 * kGiB, 1 * kGiB, 512 * kMiB},
                  {"/process_api/run", -1, 10 * kGiB, 0},
                  {"/process_api", -1, 10 * kGiB, 0},
                  {"", -1, 12 * kGiB, 0}},
                 2,
                 "the memory",
                 "the cgroup v1 limit at /sys/fs/cgroup/memory/process_api/run/ci8g leaves 7.5 GiB"},
        // The sanitizer build in an empty group limited to 8 GiB: only its
        // heaviest compile at a time.
        JobsCase{"SeveralHeavyCompilesInEightGiB",
                 15,
                 23 * kGiB,
                 {5700, 4000, 2700},
                 "4:memory:/ci8g\n",
                 kV1Mounts,
                 "v1",
                 "/sys/fs/cgroup/memory",
                 {{"/ci8g", 8 * kGiB, 0, 0}, {"", -1, 12 * kGiB, 0}},
                 1,
                 "the memory",
                 "the cgroup v1 limit at /sys/fs/cgroup/memory/ci8g leaves 8.0 GiB"},
        // cgroup v1 without a limit: the machine's figure binds.
        JobsCase{"CgroupV1WithoutALimit",
                 15,
                 8 * kGiB,
                 {2000, 2000},
                 "4:memory:/process_api/run\n0::/\n",
                 kV1Mounts,
                 "v1",
                 "/sys/fs/cgroup/memory",
                 {{"/process_api/run", -1, 10 * kGiB, 0}, {"/process_api", -1, 0, 0}, {"", -1, 0, 0}},
                 3,
                 "the memory",
                 "MemAvailable 8.0 GiB"}),
    [](const ::testing::TestParamInfo<JobsCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace torvel
