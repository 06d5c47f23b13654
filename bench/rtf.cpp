// The RTF reader on a generated 1 MB document (fonts, colours, styles, hex
// and Unicode escapes, a 100 KB \bin and a picture group): parsed to a
// target that stores its runs, against reading the file's bytes as the
// floor; and parsed into the help window's field, against inserting the
// same runs straight into the field.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "framework/Application.h"
#include "framework/BinaryStream.h"
#include "framework/FolderItem.h"
#include "framework/Window.h"
#include "rtf/RtfEditField.h"
#include "rtf/RtfParser.h"
#include "rtf/RtfTarget.h"

namespace {

std::string Document() {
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

const std::string& Path() {
  static const std::string path = [] {
    char tmpl[] = "/tmp/kp-bench-rtf-XXXXXX";
    int fd = ::mkstemp(tmpl);
    std::string doc = Document();
    if (fd < 0 || ::write(fd, doc.data(), doc.size()) != static_cast<ssize_t>(doc.size())) std::abort();
    ::close(fd);
    std::string p = tmpl;
    static std::string keep = p;
    std::atexit([] { ::unlink(keep.c_str()); });
    return p;
  }();
  return path;
}

struct Run {
  std::string text;
  fw::Ref<RtfState> state;
};

// Stores each run of text with the state it is shown in.
class Recorder : public RtfTarget {
 public:
  void SetState(const fw::Ref<RtfState>& s) override {
    if (!runs.empty() && runs.back().text.empty()) runs.back().state = s;
    else runs.push_back({"", s});
  }
  void Write(const std::string& t) override {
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
  fw::FolderItem file(Path());
  int64_t length = file.Length();
  for (auto _ : state) {
    auto s = fw::BinaryStream::Open(file);
    uint32_t sum = 0;
    while (!s->EndOfFile()) {
      std::string block = s->Read(64 * 1024);
      for (unsigned char c : block) sum += c;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * length);
}
BENCHMARK(BM_ReadBytesFloor)->Unit(benchmark::kMillisecond);

void BM_ParseToRecorder(benchmark::State& state) {
  fw::FolderItem file(Path());
  size_t runs = 0;
  for (auto _ : state) {
    auto s = fw::BinaryStream::Open(file);
    Recorder target;
    RtfParser parser;
    parser.Parse(*s, target);
    runs = target.runs.size();
    benchmark::DoNotOptimize(target.runs.data());
  }
  state.counters["runs"] = static_cast<double>(runs);
  state.SetBytesProcessed(state.iterations() * file.Length());
}
BENCHMARK(BM_ParseToRecorder)->Unit(benchmark::kMillisecond);

fw::Window& BenchWindow() {
  static fw::Window* w = [] {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "bench_rtf";
    static char* argv[] = {name, nullptr};
    static fw::Runtime runtime(argc, argv);
    return new fw::Window();
  }();
  return *w;
}

void BM_ParseIntoField(benchmark::State& state) {
  fw::FolderItem file(Path());
  RtfEditField field(BenchWindow(), 0, 0, 500, 400);
  for (auto _ : state) {
    auto s = fw::BinaryStream::Open(file);
    RtfParser parser;
    parser.Parse(*s, field);
  }
  state.counters["chars"] = field.TextLength();
  state.SetBytesProcessed(state.iterations() * file.Length());
}
BENCHMARK(BM_ParseIntoField)->Unit(benchmark::kMillisecond)->Iterations(3);

// The field's floor: the same runs, styled and inserted directly.
void BM_InsertRunsIntoFieldFloor(benchmark::State& state) {
  Recorder rec;
  {
    auto s = fw::BinaryStream::Open(fw::FolderItem(Path()));
    RtfParser parser;
    parser.Parse(*s, rec);
  }
  RtfEditField field(BenchWindow(), 0, 0, 500, 400);
  for (auto _ : state) {
    field.SetText("");
    for (const Run& r : rec.runs) {
      if (r.text.empty()) continue;
      const RtfState& st = *r.state;
      field.SetSelTextFont(st.font);
      field.SetSelTextSize(st.textsize);
      field.SetSelTextColor(st.foregroundcolor);
      field.SetSelBold(st.bold);
      field.SetSelItalic(st.italic);
      field.SetSelUnderline(st.underline);
      field.SetSelAlignment(st.alignment < 4 ? st.alignment : 1);
      field.InsertText(r.text);
    }
  }
  state.counters["chars"] = field.TextLength();
  state.counters["runs"] = static_cast<double>(rec.runs.size());
}
BENCHMARK(BM_InsertRunsIntoFieldFloor)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
