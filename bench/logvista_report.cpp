// A year of daily play reports (about 200,000 plays, UTF-16 as the player writes them):
//   BM_BuildReport   the list report over the year (read, parse, played times, rows);
//   BM_PythonCsv     the reference in the same run: Python's csv module reading the same
//                    files (decode and split only), so the ratio is BuildReport / PythonCsv;
//   BM_PdfExport     the year's list report as PDF; peak_rss_mb is the process's peak
//                    resident size afterwards (to stay under 512 MB). It runs first, so
//                    the others' peaks are not in its figure.
#include "bench/bench_util.h"
#include "logvista/lv_export.h"
#include "logvista/lv_report.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <sys/resource.h>

namespace {

QTemporaryDir &Year()
{
    static QTemporaryDir dir;
    static const bool made = [] {
        const char *script =
            "import sys,datetime\n"
            "d=datetime.date(2023,1,1)\n"
            "for day in range(365):\n"
            "  lines=[]\n"
            "  for i in range(548):\n"
            "    s=i*157\n"
            "    t='%02d:%02d:%02d'%(s//3600,s//60%60,s%60)\n"
            "    lines.append('%s;;\"Artist %d - Title %d\";/music/a%d/t%d.mp3;\"<TRACK ARTIST=\"\"Artist %d\"\" "
            "TITLE=\"\"Title %d\"\" ALBUM=\"\"Album\"\" DURATION=\"\"03:20\"\" LISTENERS=\"\"4\"\" />\"'"
            "%(t,i%40,i,i%40,i,i%40,i))\n"
            "  open('%s/%s.csv'%(sys.argv[1],(d+datetime.timedelta(days=day)).isoformat()),'w',"
            "encoding='utf-16',newline='').write('\\r\\n'.join(lines)+'\\r\\n')\n";
        return vcbench::Run({"python3", "-c", script, dir.path().toStdString()}) == 0;
    }();
    (void)made;
    return dir;
}

vc::lv::TReportRequest YearRequest()
{
    vc::lv::TReportRequest r;
    r.Folder = Year().path();
    r.FirstDay = QDate(2023, 1, 1);
    r.LastDay = QDate(2023, 12, 31);
    r.ListReport = true;
    r.Fields = {0, 1, 7, 8};
    return r;
}

void BM_PdfExport(benchmark::State &state)
{
    const vc::lv::TReport rep = vc::lv::BuildReport(YearRequest(), {});
    size_t bytes = 0;
    for (auto _ : state)
        bytes = size_t(vc::lv::PdfBytes(rep).size());
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    state.counters["peak_rss_mb"] = double(u.ru_maxrss) / 1024.0;
    state.counters["pdf_mb"] = double(bytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_PdfExport)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_BuildReport(benchmark::State &state)
{
    const auto req = YearRequest();
    size_t rows = 0;
    for (auto _ : state)
        rows = vc::lv::BuildReport(req, {}).Rows.size();
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_BuildReport)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_PythonCsv(benchmark::State &state)
{
    const std::string script = "import csv,glob,sys\n"
                               "n=0\n"
                               "for f in sorted(glob.glob(sys.argv[1]+'/*.csv')):\n"
                               "  for r in csv.reader(open(f,encoding='utf-16',newline=''),delimiter=';'): n+=1\n"
                               "print(n)\n";
    const std::string folder = Year().path().toStdString();
    for (auto _ : state)
        vcbench::Run({"python3", "-c", script, folder});
}
BENCHMARK(BM_PythonCsv)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
