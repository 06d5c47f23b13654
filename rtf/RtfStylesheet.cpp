/*
 * Records a style definition's control words in two parallel lists for later replay, keeping the
 * style's number, links and name out of them.
 */
#include "rtf/RtfStylesheet.h"

#include <cctype>

#include "framework/core/Thread.h"
#include "rtf/RtfParser.h"
#include "rtf/RtfScanner.h"

RtfStylesheet::RtfStylesheet() = default;

void RtfStylesheet::Parse(RtfScanner& input) {
  int64_t depth = 1;
  std::string command;
  int32_t parameter = 0;
  while (depth > 0) {
    int c = input.ReadByte();
    if (c < 0) return;
    if (c == '{') {
      ++depth;
    } else if (c == '}') {
      --depth;
    } else if (c == '\\') {
      input.RtfParseCommand(command, parameter);
      if (RtfScanner::RtfSameWord(command, "s")) {
        id = parameter;
      } else if (RtfScanner::RtfSameWord(command, "sbasedon")) {
        sbasedon = parameter;
      } else if (RtfScanner::RtfSameWord(command, "snext")) {
        snext = parameter;
      } else if (command == "*") {
        // The skip takes the group's closing brace too, so depth drops here: from 2 to 1 in a
        // nested group.
        input.RtfIgnoreGroup();
        --depth;
      } else if (RtfScanner::RtfSameWord(command, "bin")) {
        // Raw data may hold brace bytes, which would upset the depth count.
        input.Skip(parameter);
      } else if (!command.empty()) {
        commands.push_back(command);
        parameters.push_back(parameter);
      }
    } else if (c != ' ' && c != '\r' && c != '\n') {
      // Puts the name's first byte back so the label is read whole.
      input.StepBack();
      label = input.RtfParseLabel();
    }
    fw::Thread::YieldPoint();
  }
}

void RtfStylesheet::Apply(RtfParser& parser) const {
  // Both lists are public, so the shorter one sets the bound.
  for (size_t k = 0; k < commands.size() && k < parameters.size(); ++k) {
    parser.DoCommand(commands[k], parameters[k]);
    fw::Thread::YieldPoint();
  }
}
