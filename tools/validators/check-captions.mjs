// Parses a WebVTT and a SubRip file with independent parsers and prints what
// they read, as JSON: {"vtt": {"errors": [...], "cues": [...]}, "srt": {"cues": [...]}}.
// Each cue is {"start": seconds, "end": seconds, "text": text}.
// Usage: node check-captions.mjs captions.vtt captions.srt
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import srtParser2 from "srt-parser-2";

const require = createRequire(import.meta.url);
const { WebVTTParser } = require("webvtt-parser");

const [vttFile, srtFile] = process.argv.slice(2);
const vtt = new WebVTTParser().parse(readFileSync(vttFile, "utf8"), "subtitles");
const srt = new srtParser2().fromSrt(readFileSync(srtFile, "utf8"));
const result = {
  vtt: {
    errors: vtt.errors.map((e) => `line ${e.line}, column ${e.col}: ${e.message}`),
    cues: vtt.cues.map((c) => ({ start: c.startTime, end: c.endTime, text: c.text })),
  },
  srt: {
    cues: srt.map((c) => ({ start: c.startSeconds, end: c.endSeconds, text: c.text })),
  },
};
process.stdout.write(JSON.stringify(result));
