// The benchmarks' main: runs them as the library's own main does, and exits with 1 when any of them
// reported an error (a result it checked was wrong), so a failed benchmark fails `make bench`.
#include <cstring>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

namespace
{
// Hands every report to the reporter of the chosen output format and notes the failed runs.
class FailureNotingReporter : public benchmark::BenchmarkReporter
{
public:
    explicit FailureNotingReporter(const char* format)
    {
        if (strcmp(format, "json") == 0)
            inner = std::make_unique<benchmark::JSONReporter>();
        else if (strcmp(format, "csv") == 0)
            inner = std::make_unique<benchmark::CSVReporter>();
        else
            inner = std::make_unique<benchmark::ConsoleReporter>();
    }

    bool ReportContext(const Context& context) override
    {
        inner->SetOutputStream(&GetOutputStream());
        inner->SetErrorStream(&GetErrorStream());
        return inner->ReportContext(context);
    }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            failed = failed || run.error_occurred;
        inner->ReportRuns(runs);
    }
    void Finalize() override { inner->Finalize(); }

    bool failed = false;

private:
    std::unique_ptr<benchmark::BenchmarkReporter> inner;
};

const char* formatArgument(int argc, char** argv)
{
    constexpr const char prefix[] = "--benchmark_format=";
    const char* format = "console";
    for (int i = 1; i < argc; ++i)
        if (strncmp(argv[i], prefix, sizeof prefix - 1) == 0)
            format = argv[i] + sizeof prefix - 1;
    return format;
}
} // namespace

int main(int argc, char** argv)
{
    FailureNotingReporter reporter(formatArgument(argc, argv));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.failed ? 1 : 0;
}
