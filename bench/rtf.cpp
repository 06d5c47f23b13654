// The RTF reader, each figure held to a floor:
//   parse    the document read into a target that keeps its text, against
//            reading the file's bytes (the reader can go no faster);
//   field    the document read into the help window's styled field, against
//            the fastest direct way Qt offers to build the same styled
//            document from the same runs (a detached document, one cursor).
// Two documents: 0, the bundled ReadMe with its body repeated to 5 MB; 1, a
// generated 1 MB one with hex and Unicode escapes, a 100 KB \bin and a
// picture group.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/BestTimeReporter.h"
#include "framework/core/Application.h"
#include "framework/widgets/GuiRuntime.h"
#include "framework/core/BinaryStream.h"
#include "framework/core/FolderItem.h"
#include "framework/widgets/TextArea.h"
#include "framework/widgets/Window.h"
#include "framework/widgets/TestHooks.h"
#include "rtf/RtfEditField.h"
#include "rtf/RtfParser.h"
#include "rtf/RtfTarget.h"

namespace {

constexpr int kReadMe = 0;
constexpr int kGenerated = 1;

std::string ReadMeDocument() {
  const std::string readme = fw::FolderItem(std::string(KESTROVA_SOURCE_DIR) + "/resources/ReadMe.rtf").ReadAll();
  const size_t body = readme.find("\\pard");
  const size_t end = readme.rfind('}');
  if (body == std::string::npos || end == std::string::npos || end < body) std::abort();
  std::string d = readme.substr(0, end);
  const std::string repeated = readme.substr(body, end - body);
  while (d.size() < 5 * 1024 * 1024) d += repeated;
  return d + "}";
}

std::string GeneratedDocument() {
  std::string d =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0"
      "{\\fonttbl{\\f0\\fswiss\\fcharset0 Helvetica;}{\\f1\\froman\\fcharset0 Times;}"
      "{\\f2\\fmodern\\fcharset0 Courier;}{\\f3\\fnil\\fcharset77 Lucida Grande;}}"
      "{\\colortbl;\\red0\\green0\\blue0;\\red200\\green30\\blue30;\\red20\\green60\\blue180;}"
      "{\\stylesheet{\\s0\\f0\\fs24 Normal;}{\\s1\\sbasedon0\\snext0\\b\\fs32\\cf3 Heading;}"
      "{\\s2\\sbasedon0\\i\\cf2 Note;}}\n";
  uint32_t seed = 7;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 16;
  };
  const char* words[] = {"photo", "album", "iPod", "preview", "copy", "settings", "device", "library"};
  int paragraph = 0;
  while (d.size() < 850 * 1024) {
    d += (paragraph % 10 == 0) ? "\\pard\\s1 Section " + std::to_string(paragraph) + "\\par\n\\pard\\s0 " : "";
    for (int w = 0; w < 40; ++w) {
      uint32_t r = next() % 20;
      if (r == 0) d += "{\\b " + std::string(words[next() % 8]) + "} ";
      else if (r == 1) d += "{\\i\\cf2 " + std::string(words[next() % 8]) + "} ";
      else if (r == 2) d += "caf\\'e9 na\\'efve ";
      else if (r == 3) d += "\\u8212? \\u8220?quoted\\u8221? ";
      else if (r == 4) d += "{\\f2\\fs20 code_" + std::to_string(w) + "} ";
      else d += std::string(words[next() % 8]) + " ";
    }
    d += "\\par\n";
    if (++paragraph == 200) {
      // A picture as hex, then raw binary data.
      d += "{\\pict\\pngblip\\picw64\\pich64 ";
      for (int i = 0; i < 20000; ++i) d += "89ab";
      d += "}\n\\bin102400 ";
      for (int i = 0; i < 102400; ++i) d.push_back(static_cast<char>(next()));
      d += "\n";
    }
  }
  return d + "}";
}

// The document's file, written once and removed at exit.
const std::string& Path(int document) {
  static std::map<int, std::string> paths;
  auto it = paths.find(document);
  if (it != paths.end()) return it->second;
  char tmpl[] = "/tmp/kp-bench-rtf-XXXXXX";
  int fd = ::mkstemp(tmpl);
  const std::string doc = document == kReadMe ? ReadMeDocument() : GeneratedDocument();
  if (fd < 0 || ::write(fd, doc.data(), doc.size()) != static_cast<ssize_t>(doc.size())) std::abort();
  ::close(fd);
  if (paths.empty())
    std::atexit([] {
      for (const auto& [n, p] : paths) ::unlink(p.c_str());
    });
  return paths[document] = tmpl;
}

// The fastest pass of each benchmark and document, in milliseconds: the
// machine may be busy, and the fastest pass is the one least disturbed.
std::map<std::string, double>& Fastest() {
  static std::map<std::string, double> fastest;
  return fastest;
}

template <typename F>
void Timed(benchmark::State& state, const char* name, F&& pass) {
  const std::string key = std::string(name) + "/" + std::to_string(state.range(0));
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    pass();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    auto [it, fresh] = Fastest().emplace(key, ms);
    if (!fresh && ms < it->second) it->second = ms;
  }
}

struct Run {
  std::string text;
  fw::Ref<RtfState> state;
};

// Keeps each run of text with the state it is shown in, as the field does.
class Recorder : public RtfTarget {
 public:
  void SetState(const fw::Ref<RtfState>& s) override {
    if (!runs.empty() && runs.back().text.empty()) runs.back().state = s;
    else runs.push_back({"", s});
  }
  void Write(std::string_view t) override {
    if (runs.empty()) runs.push_back({"", std::make_shared<RtfState>()});
    runs.back().text += t;
  }
  bool Preprocess() override {
    runs.clear();
    return true;
  }
  bool Postprocess() override { return true; }
  void Export(RtfTarget&) override {}
  std::vector<Run> runs;
};

void BM_ReadBytesFloor(benchmark::State& state) {
  fw::FolderItem file(Path(static_cast<int>(state.range(0))));
  const int64_t length = file.Length();
  Timed(state, "read", [&] {
    // Every byte is looked at, eight at a time: the fastest a reader that
    // must see them all could be.
    auto s = fw::BinaryStream::Open(file);
    uint64_t sum = 0;
    while (!s->EndOfFile()) {
      const std::string block = s->Read(64 * 1024);
      size_t i = 0;
      for (uint64_t w; i + 8 <= block.size(); i += 8) {
        std::memcpy(&w, block.data() + i, 8);
        sum += w;
      }
      for (; i < block.size(); ++i) sum += static_cast<unsigned char>(block[i]);
    }
    benchmark::DoNotOptimize(sum);
  });
  state.SetBytesProcessed(state.iterations() * length);
}
BENCHMARK(BM_ReadBytesFloor)->Arg(kReadMe)->Arg(kGenerated)->Unit(benchmark::kMillisecond);

// Takes what the reader hands over and keeps as little as can be: the text
// and the last state.
class Sink : public RtfTarget {
 public:
  void SetState(const fw::Ref<RtfState>& s) override {
    last = s;
    ++states;
  }
  void Write(std::string_view t) override { text += t; }
  bool Preprocess() override { return true; }
  bool Postprocess() override { return true; }
  void Export(RtfTarget&) override {}
  fw::Ref<RtfState> last;
  size_t states = 0;
  std::string text;
};

void BM_Parse(benchmark::State& state) {
  fw::FolderItem file(Path(static_cast<int>(state.range(0))));
  size_t states = 0;
  Timed(state, "parse", [&] {
    auto s = fw::BinaryStream::Open(file);
    Sink target;
    RtfParser parser;
    parser.Parse(*s, target);
    states = target.states;
    benchmark::DoNotOptimize(target.text.data());
  });
  state.counters["states"] = static_cast<double>(states);
  state.SetBytesProcessed(state.iterations() * file.Length());
}
BENCHMARK(BM_Parse)->Arg(kReadMe)->Arg(kGenerated)->Unit(benchmark::kMillisecond);

fw::Window& BenchWindow() {
  static fw::Window* w = [] {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "bench_rtf";
    static char* argv[] = {name, nullptr};
    static fw::GuiRuntime runtime(argc, argv);
    return new fw::Window();
  }();
  return *w;
}

void BM_ParseIntoField(benchmark::State& state) {
  fw::FolderItem file(Path(static_cast<int>(state.range(0))));
  RtfEditField field(BenchWindow(), 0, 0, 500, 400);
  Timed(state, "field", [&] {
    auto s = fw::BinaryStream::Open(file);
    RtfParser parser;
    parser.Parse(*s, field);
  });
  state.counters["chars"] = field.TextLength();
  state.SetBytesProcessed(state.iterations() * file.Length());
}
BENCHMARK(BM_ParseIntoField)->Arg(kReadMe)->Arg(kGenerated)->Unit(benchmark::kMillisecond)->MinTime(2);

// The runs the field shows for a document, in the field's own styles;
// neighbours that look the same are one run.
std::vector<fw::testing::StyledRun> FieldRuns(int document) {
  Recorder rec;
  {
    auto s = fw::BinaryStream::Open(fw::FolderItem(Path(document)));
    RtfParser parser;
    parser.Parse(*s, rec);
  }
  std::vector<fw::testing::StyledRun> runs;
  for (const Run& r : rec.runs) {
    if (r.text.empty()) continue;
    const RtfState& st = *r.state;
    fw::TextArea::Style style;
    style.font = st.font;
    style.size = st.textsize > 0 ? st.textsize : 12;
    style.color = st.foregroundcolor;
    style.bold = st.bold;
    style.italic = st.italic;
    style.underline = st.underline;
    style.outline = st.outline;
    style.shadow = st.shadow;
    style.extend = st.expanded > 0;
    style.condense = st.expanded < 0;
    style.alignment = st.alignment >= 0 && st.alignment < 4 ? st.alignment : 1;
    const std::string text = st.capitals || st.smallcapitals ? fw::UpperCase(r.text) : r.text;
    if (!runs.empty() && runs.back().style == style) runs.back().text += text;
    else runs.push_back({text, style, ""});
  }
  return runs;
}

// The field's floor: the same styled document, built directly.
void BM_FieldFloor(benchmark::State& state) {
  const std::vector<fw::testing::StyledRun> runs = FieldRuns(static_cast<int>(state.range(0)));
  RtfEditField like(BenchWindow(), 0, 0, 500, 400);
  int chars = 0;
  Timed(state, "floor", [&] { chars = fw::testing::BuildDetachedDocument(like, runs); });
  state.counters["chars"] = chars;
  state.counters["runs"] = static_cast<double>(runs.size());
}
BENCHMARK(BM_FieldFloor)->Arg(kReadMe)->Arg(kGenerated)->Unit(benchmark::kMillisecond)->MinTime(2);

void PrintSummary(const BestTimeReporter&) {
  std::printf("\n%-10s %8s %8s %8s %8s %9s %9s %8s\n", "document", "MB", "read", "parse", "ratio", "doc floor",
              "field", "ratio");
  for (int doc : {kReadMe, kGenerated}) {
    auto get = [&](const char* name) {
      auto it = Fastest().find(std::string(name) + "/" + std::to_string(doc));
      return it == Fastest().end() ? -1.0 : it->second;
    };
    const double read = get("read"), parse = get("parse"), floor = get("floor"), field = get("field");
    const double mb = static_cast<double>(fw::FolderItem(Path(doc)).Length()) / (1024.0 * 1024.0);
    std::printf("%-10s %8.2f %8.2f %8.2f %8.2f %9.2f %9.2f %8.2f\n", doc == kReadMe ? "ReadMe" : "generated", mb,
                read, parse, read > 0 && parse > 0 ? parse / read : 0.0, floor, field,
                floor > 0 && field > 0 ? field / floor : 0.0);
  }
  std::printf(
      "(milliseconds, the fastest pass of each; parse ratio = parse / read, aim 10 at most;\n"
      " field ratio = field / detached-document floor, aim 1.5 at most)\n");
}

}  // namespace

int main(int argc, char** argv) {
  BenchWindow();
  BestTimeReporter::RunWithSummary(argc, argv, PrintSummary);
  return 0;
}
