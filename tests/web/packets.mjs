// The packets of a whole update, as the printer must receive them, and the
// images they carry.
import { readFileSync } from 'node:fs';

export const MODEL_A = 0x0180;
export const MODEL_B = 0x0181;
export const INFO_REQUEST = [0x1b, 0x49, 0x00, 0x00, 0x00];
const FULL_CHUNK = 65535;

export const IMAGES = {
  [MODEL_A]: readFileSync(new URL('../../logic/firmware/image_a.bin', import.meta.url)),
  [MODEL_B]: readFileSync(new URL('../../logic/firmware/image_b.bin', import.meta.url)),
};

export function beginPacket(model, version) {
  return [0x90, 0x69, 0x01, 0x00, 0x0c, model >> 8, model & 0xff, version >> 8, version & 0xff,
    0, 0, 0, 0, 0x00, 0x03, 0x00, 0x00];
}

function dataPacket(bytes) {
  return [0x90, 0x62, 0x01, bytes.length >> 8, bytes.length & 0xff, ...bytes];
}

// The update's writes after its information request: begin, three full
// data packets, the last 3 bytes.
export function updatePackets(model, version) {
  const image = IMAGES[model];
  const packets = [beginPacket(model, version)];
  for (let offset = 0; offset < image.length; offset += FULL_CHUNK) {
    packets.push(dataPacket(image.subarray(offset, Math.min(offset + FULL_CHUNK, image.length))));
  }
  return packets;
}

// Compares long byte lists without printing 65,540 numbers on a mismatch.
export function sameBytes(a, b) {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}
