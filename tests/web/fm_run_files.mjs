// The files both FM runs read: the writes the web core recorded (triples of
// machine time ns, register, value, as float64s) and the capture's sound
// (audio.wav: 16-bit mono PCM after its 44-byte header).
import fs from "node:fs";

export function readWrites(file) {
  const buf = fs.readFileSync(file);
  return new Float64Array(buf.buffer, buf.byteOffset, buf.length / 8);
}

export function readWav(file) {
  const wav = fs.readFileSync(file);
  return new Int16Array(wav.buffer.slice(wav.byteOffset + 44, wav.byteOffset + wav.length));
}
