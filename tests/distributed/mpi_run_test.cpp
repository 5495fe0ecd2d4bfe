// verbarium-mpi under mpirun gives the files a single `verbarium run` gives, whatever the
// number of ranks; a rank that fails or dies makes the run fail, names the rank, and leaves
// the results of earlier runs as they were.
#include "test_session.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <random>
#include <unistd.h>

namespace {

// Both programs come from the build folder; SetUp skips every test when either of them is missing.
const QString kVerbarium = QStringLiteral(VB_BIN_DIR "/verbarium");
const QString kVerbariumMpi = QStringLiteral(VB_BIN_DIR "/verbarium-mpi");

// A fatal assertion in a void helper returns from the helper only, so the calling test goes on
// after a failed open.
void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file reads as empty bytes, which then compare unequal to a real
    // result.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Texts of a Zipf-like vocabulary in sentences and paragraphs, of very different sizes (one
// empty, one unreadable), so that ranks get uneven shares and words met by one rank only.
void GenerateCorpus(const QString &dir)
{
    QDir().mkpath(dir);
    // The fixed seed gives the same corpus on every run.
    std::mt19937 rng(11);
    std::vector<QByteArray> vocab;
    const char *letters = "etaoinshrdlcumwfgypbvkjxqz";
    // Makes 2500 words of 1 to 11 letters. A word of n letters draws from the first 6+n letters of
    // the string, so short words use only its first letters: with n=1 they come from "etaoins".
    for (int i = 0; i < 2500; ++i) {
        QByteArray w;
        const int n = 1 + int(rng() % 11);
        for (int k = 0; k < n; ++k)
            w += letters[rng() % (6 + n)];
        vocab.push_back(w);
    }
    // Entries the appended commands use as search words; they sit at low indices, which the draw
    // below favours.
    vocab[3] = "well-known";
    vocab[7] = "3.14";
    vocab[50] = "riverbank";
    // Ten byte targets of very different sizes; the 0 leaves gen02.txt empty because its loop
    // never runs.
    const int sizes[] = {40000, 900, 0, 120000, 5000, 60000, 15000, 300, 80000, 25000};
    for (int f = 0; f < int(std::size(sizes)); ++f) {
        QByteArray text;
        // Sentences are added whole, so a text ends at or past its target size.
        while (text.size() < sizes[f]) {
            QByteArray sentence;
            const int words = 3 + int(rng() % 15);
            for (int k = 0; k < words; ++k) {
                // Zipf-like: small numbers far more often.
                const double u = double(rng()) / double(rng.max());
                const size_t r = size_t(std::pow(double(vocab.size()), u)) - 1;
                sentence += (k ? " " : "") + vocab[std::min(r, vocab.size() - 1)];
            }
            // Capitalises the sentence; about one sentence in nine ends its paragraph.
            sentence[0] = char(std::toupper(sentence[0]));
            text += sentence + (rng() % 9 == 0 ? ".\n\n" : ". ");
        }
        WriteFile(QStringLiteral("%1/gen%2.txt").arg(dir).arg(f, 2, 10, QLatin1Char('0')), text);
    }
    // Fourteen bytes with three NULs, given an explicit length so that the zeros are kept; the
    // runs must report this file as skipped.
    WriteFile(dir + "/gen99.txt", QByteArray("binary\0\0\0data", 14));
}

// A working folder as the sample script wants it, plus the generated corpus and its commands.
QString LayOut(const QString &dir, const QString &corpus)
{
    // The folders the sample script reads from and writes to are made before it runs.
    QDir().mkpath(dir + "/texts");
    QDir().mkpath(dir + "/reference");
    QDir().mkpath(dir + "/results/per_text");
    for (const char *name : {"sample_english.txt", "sample_french.txt", "sample_german.txt"})
        QFile::copy(QStringLiteral(VB_SOURCE_DATA_DIR "/") + name, dir + "/texts/" + name);
    QFile::copy(QStringLiteral(VB_SOURCE_DATA_DIR "/reference_english.txt"),
                dir + "/reference/reference_english.txt");
    QByteArray script = ReadFile(QStringLiteral(VB_SOURCE_DATA_DIR "/scripts/sample_script.txt"));
    // The appended commands read the generated corpus through the %1 glob, so every output kind is
    // produced in both runs being compared. The mixed command adds only gen00 to gen09 to the
    // sample texts, leaving out gen99.
    script += QStringLiteral(
                  "tallier corpus=\"%1/*.txt\" output=\"results/gen.lst\"\n"
                  "tallier corpus=\"%1/*.txt\" output=\"results/gen.txt\" TXT_format=\"true\"\n"
                  "tallier corpus=\"%1/*.txt\" output=\"results/gen.xml\" XML_format=\"true\"\n"
                  "tallier corpus=\"texts/*.txt;%1/gen0*.txt\" output=\"results/mixed.txt\" TXT_format=\"true\"\n"
                  "contexa corpus=\"%1/*.txt\" node=\"riverbank\" output=\"results/gen_riverbank.cnc\"\n"
                  "tallier-index corpus=\"%1/*.txt\" output=\"results/gen_index.tokens\" clusters=\"2\"\n"
                  "tallier-index filename=\"results/gen_index.tokens\" compute_moving_window=\"true\"\n"
                  "tallier collocates of \"results/gen.lst\" output=\"results/gen_collocates.txt\"\n"
                  "tallier corpus=\"%1/*.txt\" output=\"results/gen_dp.txt\" TXT_format=\"true\" statistics=\"dp, arf\"\n"
                  "contexa corpus=\"%1/*.txt\" node=\"riverbank\" output=\"results/gen_mi2.txt\" TXT_format=\"true\" statistics=\"mi2\"\n"
                  "contexa corpus=\"%1/*.txt\" node=\"riverbank/well-known\" output=\"results/gen_rw.txt\" TXT_format=\"true\"\n"
                  "salient tallier=\"results/english.lst\" refcorpus=\"results/gen.lst\" output=\"results/english_vs_gen.txt\" TXT_format=\"true\"\n")
                  .arg(corpus)
                  .toUtf8();
    WriteFile(dir + "/script.txt", script);
    return dir + "/script.txt";
}

QStringList MpiArguments(int ranks)
{
    // --oversubscribe lets more ranks start than the machine has cores.
    QStringList args{"-np", QString::number(ranks), "--oversubscribe"};
    if (::getuid() == 0)
        args << "--allow-run-as-root";
    return args;
}

struct Outcome {
    int exitCode = -1;
    QString output;
};

Outcome RunProgram(const QString &dir, const QString &program, const QStringList &args,
            const QStringList &extraEnv = {})
{
    QProcess p;
    p.setWorkingDirectory(dir);
    // Extra variables arrive as NAME=value; section splits at the first '=' and keeps the rest, so
    // a value may itself contain '='.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &e : extraEnv)
        env.insert(e.section('=', 0, 0), e.section('=', 1));
    p.setProcessEnvironment(env);
    // Merged channels put error messages into the single output the tests search.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    Outcome o;
    // Each run gets two minutes; on a timeout the process is killed and the outcome keeps exit
    // code -1.
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        o.output = "timed out";
        return o;
    }
    o.output = QString::fromUtf8(p.readAll());
    // A crash or a kill also yields -1, so any abnormal end is distinct from 0.
    o.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return o;
}

Outcome RunMpi(const QString &dir, int ranks, const QStringList &extraEnv = {},
               const QStringList &settings = {"--defaults"})
{
    const QString mpirun = QStandardPaths::findExecutable(QStringLiteral("mpirun"));
    QStringList args = MpiArguments(ranks);
    // -x hands each variable on to the ranks, and RunProgram also sets it in mpirun's own
    // environment.
    for (const QString &e : extraEnv)
        args << "-x" << e;
    // The command line is the mpirun options, then verbarium-mpi run, the settings arguments and
    // the script in the working folder.
    args << kVerbariumMpi << "run" << settings << "script.txt";
    return RunProgram(dir, mpirun, args, extraEnv);
}

// Result files under `dir`/results, by relative name.
QStringList ResultFiles(const QString &dir)
{
    QStringList names;
    const QString root = dir + "/results";
    // Subfolders are walked as well, so per_text outputs are compared too; sorting makes two
    // listings comparable whatever the walk order.
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QDir(root).relativeFilePath(it.next());
    names.sort();
    return names;
}

// The bytes with the creation times (ISO 8601, as the headers write them) blanked.
QByteArray WithoutTimes(QByteArray bytes)
{
    // Matches date and time to the second only; anything after them stays in the bytes.
    static const QRegularExpression time(QStringLiteral("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d"));
    // Latin-1 maps each byte to one character and back, so every other byte survives the round
    // trip unchanged.
    QString latin = QString::fromLatin1(bytes);
    latin.replace(time, QStringLiteral("YYYY-MM-DDTHH:MM:SS"));
    return latin.toLatin1();
}

class MpiRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping in SetUp also skips the test body.
        if (!QFile::exists(kVerbariumMpi) || !QFile::exists(kVerbarium))
            GTEST_SKIP() << "verbarium-mpi not built";
        if (QStandardPaths::findExecutable(QStringLiteral("mpirun")).isEmpty())
            GTEST_SKIP() << "mpirun not installed";
        // Each test gets its own session folder, with a freshly generated corpus inside it.
        m_session = std::make_unique<vb::test::TestSession>();
        m_corpus = m_session->dir() + "/gen";
        GenerateCorpus(m_corpus);
    }
    QString Dir(const QString &name) const { return m_session->dir() + "/" + name; }

    std::unique_ptr<vb::test::TestSession> m_session;
    QString m_corpus;
    // Open MPI refuses root unless told; the tests may run as root in containers.
    vb::test::EnvGuard m_root1{"OMPI_ALLOW_RUN_AS_ROOT", "1"};
    vb::test::EnvGuard m_root2{"OMPI_ALLOW_RUN_AS_ROOT_CONFIRM", "1"};
};

TEST_F(MpiRun, OneTwoAndThreeRanksWriteWhatOneProcessWrites)
{
    const QString single = Dir("single");
    LayOut(single, m_corpus);
    // The reference run uses the plain program in a folder of its own.
    const Outcome one = RunProgram(single, kVerbarium, {"run", "--defaults", "script.txt"});
    ASSERT_EQ(one.exitCode, 0) << one.output.toStdString();
    const QStringList expected = ResultFiles(single);
    // At least twelve files are required, so a run that wrote almost nothing cannot pass the
    // comparisons below.
    ASSERT_GE(expected.size(), 12) << expected.join(' ').toStdString();

    // Each rank count gets its own folder, so the files of one count cannot stand in for
    // another's.
    for (int ranks : {1, 2, 3}) {
        SCOPED_TRACE(ranks);
        const QString dir = Dir(QStringLiteral("np%1").arg(ranks));
        LayOut(dir, m_corpus);
        const Outcome run = RunMpi(dir, ranks);
        ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains(QStringLiteral("counted in parts by %1 processes").arg(ranks)))
            << run.output.toStdString();
        EXPECT_TRUE(run.output.contains("gen99.txt: ")) << "the binary text is reported as skipped";
        // The file names must match the single run, and then each file's bytes once times are
        // blanked.
        EXPECT_EQ(ResultFiles(dir), expected);
        for (const QString &name : expected) {
            if (name.endsWith(".xlsx"))
                continue; // the workbook's archive stamps its own times
            if (name.endsWith(".positions"))
                continue; // an index's positions hold the times of its run's own copies of the texts
            EXPECT_TRUE(WithoutTimes(ReadFile(dir + "/results/" + name)) ==
                        WithoutTimes(ReadFile(single + "/results/" + name)))
                << name.toStdString() << " differs";
        }
    }
}

TEST_F(MpiRun, ListFiltersAndStatisticsApplyToTheMergedCounts)
{
    // Words rarer than the minimum in every share but not in all texts together stay; the
    // dispersion and standardised type/token ratio come from the merged divisions and chunks;
    // the dazazevance lines wanted are the first of all texts, not of each share.
    QByteArray script = QStringLiteral("contexa corpus=\"%1/*.txt\" node=\"well-known\" output=\"results/wk.txt\" TXT_format=\"true\"\n")
                            .arg(m_corpus)
                            .toUtf8();
    // The empty format writes gen.lst and the TXT format writes gen.txt, one command each.
    for (const char *format : {"", " TXT_format=\"true\""})
        script += QStringLiteral("tallier corpus=\"%1/*.txt\" output=\"results/gen%2\"%3\n")
                      .arg(m_corpus, *format ? ".txt" : ".lst", format)
                      .toUtf8();
    // The same settings file goes into both folders and is passed with --settings instead of
    // --defaults.
    const QByteArray settings = "[TALLIER]\nmin. word frequency=4\nmin. texts=3\n"
                                "dispersion divisions=5\ntype/token basis=100\n"
                                "[CONTEXA]\nmax. dazazevance entries wanted=40\n"
                                "min. collocate frequency=12\n";
    QStringList dirs;
    for (const char *name : {"single", "np3"}) {
        const QString dir = Dir(name);
        QDir().mkpath(dir + "/results");
        WriteFile(dir + "/script.txt", script);
        WriteFile(dir + "/filters.ini", settings);
        dirs << dir;
    }
    const Outcome one = RunProgram(dirs[0], kVerbarium, {"run", "--settings", "filters.ini", "script.txt"});
    ASSERT_EQ(one.exitCode, 0) << one.output.toStdString();
    const Outcome three = RunMpi(dirs[1], 3, {}, {"--settings", "filters.ini"});
    ASSERT_EQ(three.exitCode, 0) << three.output.toStdString();
    for (const char *name : {"gen.lst", "gen.txt", "gen_statistics.txt", "wk.txt", "wk_collocates.txt",
                             "wk_clusters.txt"}) {
        const QByteArray expected = WithoutTimes(ReadFile(dirs[0] + "/results/" + name));
        // Over 100 bytes are required, so two empty or missing files cannot pass as equal.
        EXPECT_GT(expected.size(), 100) << name;
        EXPECT_TRUE(WithoutTimes(ReadFile(dirs[1] + "/results/" + name)) == expected) << name << " differs";
    }
}

TEST_F(MpiRun, ACommandThatFailsOnEveryRankLeavesTheRanksInStep)
{
    // The dazazevance ends on every rank before the ranks exchange anything (no search word):
    // what the other ranks sent about it must not be taken for their part of the word list.
    const QByteArray script = QStringLiteral("contexa corpus=\"%1/*.txt\" node=\"/\" output=\"results/none.txt\"\n"
                                             "tallier corpus=\"%1/*.txt\" output=\"results/gen.lst\"\n")
                                  .arg(m_corpus)
                                  .toUtf8();
    QStringList dirs;
    for (const char *name : {"single", "np2"}) {
        dirs << Dir(name);
        QDir().mkpath(dirs.back() + "/results");
        WriteFile(dirs.back() + "/script.txt", script);
    }
    const Outcome one = RunProgram(dirs[0], kVerbarium, {"run", "--defaults", "script.txt"});
    const Outcome two = RunMpi(dirs[1], 2);
    // The single process ends with 1 for the failed command yet goes on to gen.lst, which the
    // two-rank run must reproduce byte for byte.
    EXPECT_EQ(one.exitCode, 1) << one.output.toStdString();
    EXPECT_NE(two.exitCode, 0) << two.output.toStdString();
    EXPECT_TRUE(two.output.contains("no search word")) << two.output.toStdString();
    // The failure must be reported as the missing search word, not as a failure of a rank.
    EXPECT_FALSE(two.output.contains("failed")) << two.output.toStdString();
    ASSERT_TRUE(QFile::exists(dirs[1] + "/results/gen.lst")) << two.output.toStdString();
    EXPECT_TRUE(WithoutTimes(ReadFile(dirs[1] + "/results/gen.lst")) == WithoutTimes(ReadFile(dirs[0] + "/results/gen.lst")));
}

TEST_F(MpiRun, ARankThatFailsOrDiesFailsTheRunAndKeepsEarlierResults)
{
    struct Case {
        const char *fault;
        const char *named; // what the output must say
    };
    // Two faults are given to rank 1 through VERBARIUM_MPI_FAULT: a reported failure, whose
    // message says where it failed, and a kill, after which only the rank need be named.
    for (const Case &c : {Case{"1:fail", "rank 1 failed on "}, Case{"1:kill", "rank 1"}}) {
        SCOPED_TRACE(c.fault);
        // Each case's folder is named after its fault, with ':' replaced by '_'.
        const QString dir = Dir(QString::fromLatin1(c.fault).replace(':', '_'));
        LayOut(dir, m_corpus);
        WriteFile(dir + "/script.txt",
                  QStringLiteral("tallier corpus=\"%1/*.txt\" output=\"results/gen.lst\"\n"
                                 "tallier corpus=\"texts/*.txt\" output=\"results/after.lst\"\n")
                      .arg(m_corpus)
                      .toUtf8());
        // An earlier result that the failed run must leave exactly as it was.
        WriteFile(dir + "/results/gen.lst", "an earlier good result");
        const Outcome run = RunMpi(dir, 2, {QStringLiteral("VERBARIUM_MPI_FAULT=%1").arg(c.fault)});
        EXPECT_NE(run.exitCode, 0) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains(c.named)) << run.output.toStdString();
        EXPECT_EQ(ReadFile(dir + "/results/gen.lst"), "an earlier good result");
        // The second command must not run once the first has failed.
        EXPECT_FALSE(QFile::exists(dir + "/results/after.lst")) << "the run went on";
        EXPECT_EQ(ResultFiles(dir), QStringList{"gen.lst"}) << "a temporary file was left";
    }
}

} // namespace
