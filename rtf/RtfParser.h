#pragma once
// A one-pass RTF reader: it follows the document's groups with a stack of
// character states, reads the font, colour and style tables, and renders
// the text with its formatting into an RtfTarget (text as UTF-8).
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "framework/core/Object.h"
#include "rtf/RtfColor.h"
#include "rtf/RtfScanner.h"
#include "rtf/RtfFont.h"
#include "rtf/RtfState.h"
#include "rtf/RtfStylesheet.h"

namespace fw {
class BinaryStream;
class ProgressBar;
}  // namespace fw
class RtfTarget;

class RtfParser {
 public:
  RtfParser();
  virtual ~RtfParser() = default;
  RtfParser(const RtfParser&) = delete;
  RtfParser& operator=(const RtfParser&) = delete;

  // Renders the document from the stream's position into target:
  // Preprocess, then the text and states, then Postprocess, which comes
  // also when reading stops at a surplus "}" or on an error (the error then
  // goes on to the caller). The caller opens and closes the stream.
  virtual void Parse(fw::BinaryStream& stream, RtfTarget& target);
  // Reads the rest of the "stylesheet" group into stylesheets.
  virtual void ParseStylesheet();
  // Passes over the rest of the "info" group.
  virtual void ParseInfo();
  // Gives a control word (without its backslash) or symbol its meaning; the
  // target gets the state it leaves before the text that follows.
  virtual void DoCommand(const std::string& word, int32_t value);
  // Applies the style numbered id, its bases first.
  virtual void ApplyStyle(int32_t id);
  // Passes text to the current target; dropped without one.
  virtual void Write(const std::string& text);
  // Writes a listing of the tables to the current target.
  virtual void Test();
  virtual void Version() const {}
  void SetProgressBar(fw::ProgressBar* bar) { progress = bar; }

  // The group stack: front() (index 0) is the state in force, back() the
  // base. The reader keeps each distinct state once and never changes it: a
  // word that changes the state in force puts another in its place, so two
  // states are alike when they are the same one.
  std::deque<const RtfState*> state;
  std::vector<fw::Ref<RtfStylesheet>> stylesheets;
  fw::Ref<RtfColor> colortable;
  fw::Ref<RtfFont> fonttable;
  fw::ProgressBar* progress = nullptr;

  // Groups nested deeper than this are passed over unread.
  static constexpr size_t kMaxDepth = 1000;
  // Longest chain of base styles followed.
  static constexpr size_t kMaxStyleChain = 100;
  // Distinct states kept before those no longer in use are let go of.
  static constexpr size_t kMostKept = 1 << 16;

 protected:
  std::string encoding = "ansi";
  int32_t rtfversion = 0;
  RtfScanner* input = nullptr;
  int32_t defaultfontid = 0;
  RtfTarget* currenttarget = nullptr;
  // Runs of words and styles done as the steps worked out for them; off,
  // each word is done by itself and each style replays its words (the same
  // result, slower).
  bool workedOutSteps = true;

 private:
  void Loop();
  // DoCommand's work for the keyword at index of the word table (-1: none);
  // word is good until the input is read on.
  void Dispatch(int index, std::string_view word, int32_t value);
  // The state kept for s, made when it is new.
  const RtfState* Keep(const RtfState& s);
  // Lets go of the states nothing refers to any more, between two steps of
  // the loop (the runs' steps are worked out again).
  void LetGoOfStates();
  // Puts the state kept for s in force.
  void Replace(const RtfState& s);
  // The state the dispatch works on: the one in force, or the scratch state
  // a style's or a run's effect is worked out on.
  const RtfState& Now() const { return probe_ ? *probe_ : *state.front(); }
  RtfState* probe_ = nullptr;
  // Sets one field of the state in force when it differs.
  template <typename T>
  void Set(T RtfState::*field, const T& value);
  // Hands the target the state in force when it differs from the last one
  // handed, the text waiting in the last one's run first.
  void HandOff();
  // A copy of now for the target.
  const fw::Ref<RtfState>& CopyOf(const RtfState& now);
  // A destination's reader took its group's "}": its state goes too.
  void PopDestination();
  void OpenGroup();
  void CloseGroup();
  // Escaped bytes and bytes of 128 and above wait here, to be read
  // together in the state's encoding (so two-byte characters come out whole).
  void AddByte(int byte);
  void FlushBytes() {
    if (!pendingBytes_.empty()) DecodeBytes();
  }
  void DecodeBytes();
  // Text for the target: it waits, in the run of the state last handed, for
  // the next state that differs or the end; a state changed since goes to the
  // target first.
  void Emit(std::string_view text);
  void CommitSeparators();
  void FlushText();
  // The text of that run, as pieces come: copied in place, small ones
  // without a call.
  void AddText(std::string_view piece);
  void MakeRoomForText(size_t size);
  void Unicode(int32_t value);
  void SkipFallback();
  const RtfStylesheet* FindStyle(int32_t id);
  // The style numbered id and its bases, the style first; its length.
  size_t StyleChain(int32_t id, std::array<const RtfStylesheet*, kMaxStyleChain>& chain);
  // Replays the chain's words, its last base first.
  void Replay(const std::array<const RtfStylesheet*, kMaxStyleChain>& chain, size_t length);
  // What applying a style does, when all its words and its bases' only set
  // fields of the state (as a style's words mostly do): the fields it sets
  // and their values, worked out once per style and tables. Others are
  // replayed word by word.
  struct StyleEffect {
    bool known = false;
    bool replayed = false;
    uint32_t fields = 0;
    RtfState values;
  };
  const StyleEffect* EffectOf(int32_t id);
  // Runs of control words a document writes again and again ("\pard\plain
  // \s0\f0\fs24 ", "\b0 ", "\par"), by their bytes: what each does,
  // worked out when first met, as steps (fields of the state to take, words
  // to do) that do the same as its words one by one. Runs with a word that
  // reads the document on or changes the tables are done word by word.
  struct WordRun {
    struct Step {
      int index;      // in the word table; -1: take fields of values[value]
      int32_t value;  // the word's number
      uint32_t fields;
      // The last two states the fields were taken in, and what came of it.
      const RtfState* from[2] = {nullptr, nullptr};
      const RtfState* to[2] = {nullptr, nullptr};
      int last = 0;
    };
    uint32_t length = 0;
    std::array<char, RtfScanner::kMaxRun> bytes{};
    bool byWords = false;  // done word by word
    bool worked = false;   // its steps worked out: runs met once are done word by word
    std::vector<Step> steps;
    std::vector<RtfState> values;
  };
  // Does the run of words that starts at the "\" just read, when there is
  // one worth doing as a run: true when it is done.
  bool DoWordRun();
  bool MakeWordRun(std::string_view bytes, WordRun& run);
  // The fields the pure words words[from, to) set, and their values.
  void EffectOfWords(const std::vector<WordRun::Step>& words, size_t from, size_t to, uint32_t& fields,
                     RtfState& values);
  // The table starts small, for the short documents, and grows once.
  static constexpr int kFewRunSlots = 6, kRunSlots = 8;  // bits
  std::vector<WordRun> runs_;
  int64_t wordsUntil_ = -1;  // words before this position are done one by one
  size_t runMisses_ = 0;
  size_t runHits_ = 0;
  // The tables a style's effect or a run's steps were worked out with
  // changed, and those font choices were made with (the font table or the
  // document's encoding) when fonts.
  void TablesChanged(bool fonts = true);
  struct FontChoice {
    bool known = false;
    std::string name;
    int32_t encoding = 0;  // for the document's encoding at the time
  };
  const FontChoice& ChooseFont(int32_t number);

  // The \uc count of each open group, beside state.
  std::deque<int32_t> ucCount_;
  std::string pendingBytes_;
  std::string decoded_;
  // How the bytes of one encoding read, each worked out from the framework's
  // own reading when first met: its text when the encoding has one byte a
  // character, and whether it leads a two-byte character.
  struct Decoder {
    int32_t encoding = 0;
    bool multiByte = false;
    std::array<bool, 256> known{};
    std::array<bool, 256> lead{};
    struct Text {
      uint8_t size = 0;
      char bytes[7] = {};
    };
    std::array<Text, 256> text{};
  };
  Decoder& DecoderFor(int32_t encoding);
  void Learn(Decoder& d, uint8_t byte);
  std::vector<std::unique_ptr<Decoder>> decoders_;
  Decoder* decoder_ = nullptr;  // the last one asked for
  bool needTrail_ = false;
  uint32_t pendingHigh_ = 0;  // a high surrogate waiting for its low half
  bool replaying_ = false;     // inside a style's replay
  std::unordered_map<int32_t, size_t> styleIndex_;
  size_t styleIndexed_ = 0;
  // By style and font number, for the numbers documents use.
  static constexpr int32_t kNumbered = 256;
  std::vector<StyleEffect> effects_;
  std::vector<FontChoice> fonts_;
  std::unordered_map<int32_t, FontChoice> otherFonts_;
  // The states kept, each once, and a table of them by their hash.
  std::vector<std::unique_ptr<RtfState>> kept_;
  std::vector<uint64_t> keptHashes_;
  std::vector<int32_t> keptSlots_;
  bool tooManyKept_ = false;
  RtfState scratch_;
  // The state last handed, and whether a word or a group's end may have
  // changed the state in force since.
  const RtfState* handed_ = nullptr;
  bool dirty_ = true;
  std::unique_ptr<char[]> text_;
  size_t textSize_ = 0;
  size_t textRoom_ = 0;
  // Copies for the target, by the state they were made of: one the target
  // has let go of is handed again as it is (the target leaves its copies as
  // they are), or filled with another state.
  struct Spare {
    fw::Ref<RtfState> copy;
    const RtfState* of = nullptr;
  };
  static constexpr size_t kSpares = 64;
  std::array<Spare, kSpares> spares_;
  // Line and cell ends not yet written: a paragraph's end just before a
  // cell's end, and a cell's end just before a row's, are dropped.
  std::string separators_;
  char trailing_ = 0;
  // What fonts without a character set of their own are read in.
  int32_t documentEncoding_ = 0;
  bool opened_ = false;  // the document's own group has begun
};
