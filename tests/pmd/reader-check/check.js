#!/usr/bin/env node
// Reads the PMD files that vantrel-convert writes with mmd-parser, a PMD reader written by
// someone else, and checks them against what the MQO fixtures say.
//
//   node check.js --self-test DIR
//       parses every .pmd below DIR (real files made by other tools): proves this script's
//       layout and structure checks on files we did not write
//   node check.js --convert BIN --fixtures DIR [--corpus DIR] [--work DIR]
//       converts the fixtures listed in DIR/*/*.expect.json and compares every field they
//       name; then converts every .mqo below CORPUS/mqo and checks what the MQO text itself
//       tells (objects, depths, materials, names) and the file's structure
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');
const { Parser } = require('mmd-parser');

const failures = [];
let checks = 0;

function fail(where, message) {
  failures.push(`${where}: ${message}`);
}

function near(a, b) {
  return Math.abs(a - b) <= 1e-4 * Math.max(1, Math.abs(a), Math.abs(b));
}

function same(actual, expected) {
  if (typeof expected === 'number' && typeof actual === 'number') return near(actual, expected);
  if (Array.isArray(expected)) {
    const a = Array.from(actual || []);
    return a.length === expected.length && expected.every((e, i) => same(a[i], e));
  }
  return actual === expected;
}

function expectSame(where, what, actual, expected) {
  checks++;
  if (!same(actual, expected))
    fail(where, `${what} is ${JSON.stringify(actual)}, expected ${JSON.stringify(expected)}`);
}

function parsePmdFile(file) {
  const bytes = fs.readFileSync(file);
  const buffer = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
  return { pmd: new Parser().parsePmd(buffer), size: bytes.length };
}

// Byte size of a PMD file with these contents (the reader does not say where it stopped).
function layoutSize(p) {
  const m = p.metadata;
  let n = 283 + 4 + 38 * m.vertexCount + 4 + 6 * m.faceCount + 4 + 70 * m.materialCount;
  n += 2 + 39 * m.boneCount + 2;
  for (const ik of p.iks) n += 11 + 2 * ik.linkCount;
  n += 2;
  for (const morph of p.morphs) n += 25 + 16 * morph.elementCount;
  n += 1 + 2 * m.morphFrameCount + 1 + 50 * m.boneFrameNameCount + 4 + 3 * m.boneFrameCount + 1;
  if (m.englishCompatibility > 0) {
    n += 20 + 256 + 20 * m.boneCount + 20 * Math.max(m.morphCount - 1, 0);
    n += 50 * m.boneFrameNameCount;
  }
  return n + 10 * 100 + 4 + 83 * m.rigidBodyCount + 4 + 124 * m.constraintCount;
}

// Checks that hold for every well-made PMD file; `ours` adds what our writer always does.
function checkStructure(where, p, size, ours) {
  const m = p.metadata;
  expectSame(where, 'file size', size, layoutSize(p));
  expectSame(where, 'face entries are whole triangles', Number.isInteger(m.faceCount), true);
  let faceSum = 0;
  for (const material of p.materials) faceSum += material.faceCount;
  expectSame(where, 'faces of all materials', faceSum, m.faceCount);
  checks++;
  const badFace = p.faces.findIndex((f) => f.indices.some((i) => i >= m.vertexCount));
  if (badFace >= 0) fail(where, `face ${badFace} names a vertex beyond ${m.vertexCount}`);
  checks++;
  const badVertex = p.vertices.findIndex((v) => v.skinIndices.some((b) => b >= m.boneCount));
  if (badVertex >= 0) fail(where, `vertex ${badVertex} names a bone beyond ${m.boneCount}`);
  p.bones.forEach((b, i) => {
    checks++;
    if (b.parentIndex < -1 || b.parentIndex >= m.boneCount)
      fail(where, `bone ${i} has parent ${b.parentIndex}`);
  });
  for (const ik of p.iks) {
    expectSame(where, 'IK link count', ik.links.length, ik.linkCount);
    for (const bone of [ik.target, ik.effector, ...ik.links.map((l) => l.index)]) {
      checks++;
      if (bone >= m.boneCount) fail(where, `IK names bone ${bone}`);
    }
  }
  for (const entry of p.boneFrames) {
    checks++;
    if (entry.boneIndex < 0 || entry.boneIndex >= m.boneCount)
      fail(where, `display frame entry names bone ${entry.boneIndex}`);
    if (entry.frameIndex < 1 || entry.frameIndex > m.boneFrameNameCount)
      fail(where, `display frame entry names frame ${entry.frameIndex}`);
  }
  if (!ours) return;
  expectSame(where, 'version', m.version, 1);
  expectSame(where, 'English block', m.englishCompatibility, 1);
  expectSame(where, 'morphs', m.morphCount, 0);
  expectSame(where, 'joints', m.constraintCount, 0);
  expectSame(where, 'toon names', p.toonTextures.map((t) => t.fileName),
             Array.from({ length: 10 }, (_, k) => `toon${String(k + 1).padStart(2, '0')}.bmp`));
  for (const body of p.rigidBodies) {
    checks++;
    if (body.boneIndex < 0 || body.boneIndex >= m.boneCount)
      fail(where, `rigid body ${body.name} names bone ${body.boneIndex}`);
  }
}

// The bones of each display frame, as lists of bone indices.
function frameBones(p) {
  const lists = p.boneFrameNames.map(() => []);
  for (const entry of p.boneFrames) lists[entry.frameIndex - 1].push(entry.boneIndex);
  return lists;
}

// Where a PMD reader puts a rigid body: a PMD stores its position from its bone's head (MMD and
// three.js's MMD loader add that head when they read one).
function placedAt(p, body) {
  const bone = p.bones[body.boneIndex];
  if (!bone) return null;
  return body.position.map((v, k) => v + bone.position[k]);
}

// What the converted file must hold, from an expectation record (only the fields it names).
function checkExpected(where, p, expect) {
  const m = p.metadata;
  for (const key of ['modelName', 'comment', 'englishModelName', 'englishComment', 'vertexCount',
                     'faceCount'])
    if (key in expect) expectSame(where, key, m[key], expect[key]);
  const lists = {
    materials: [p.materials, { faceCount: 'faceCount', texture: 'fileName', toon: 'toonIndex',
                               edge: 'edgeFlag', diffuse: 'diffuse', power: 'shininess' }],
    bones: [p.bones, { name: 'name', parent: 'parentIndex', tail: 'tailIndex', type: 'type',
                       ikParent: 'ikIndex', head: 'position' }],
    iks: [p.iks, { bone: 'target', target: 'effector', iterations: 'iteration',
                   control: 'maxAngle' }],
    rigidBodies: [p.rigidBodies, { name: 'name', bone: 'boneIndex', group: 'groupIndex',
                                   mask: 'groupTarget', shape: 'shapeType', position: 'position',
                                   mass: 'weight', restitution: 'restitution', mode: 'type' }],
  };
  for (const [key, [actual, fields]] of Object.entries(lists)) {
    if (!(key in expect)) continue;
    expectSame(where, `number of ${key}`, actual.length, expect[key].length);
    expect[key].forEach((e, i) => {
      for (const [field, value] of Object.entries(e)) {
        if (field === 'children') {
          expectSame(where, `${key}[${i}].children`, actual[i] && actual[i].links.map((l) => l.index), value);
        } else if (field === 'placedAt') {
          expectSame(where, `${key}[${i}] placed at (its bone's head + its position)`,
                     actual[i] && placedAt(p, actual[i]), value);
        } else {
          expectSame(where, `${key}[${i}].${field}`, actual[i] && actual[i][fields[field]], value);
        }
      }
    });
  }
  if ('englishBoneNames' in expect)
    expectSame(where, 'English bone names', p.englishBoneNames.map((n) => n.name), expect.englishBoneNames);
  if ('frames' in expect) {
    expectSame(where, 'frame names', p.boneFrameNames.map((f) => f.name), expect.frames.map((f) => f.name));
    expectSame(where, 'English frame names', p.englishBoneFrameNames.map((f) => f.name),
               expect.frames.map((f) => f.englishName));
    expectSame(where, 'frame bones', frameBones(p), expect.frames.map((f) => f.bones));
  }
}

function convert(bin, args) {
  return spawnSync(bin, args, { encoding: 'utf8' });
}

function copyFixture(fixtureDir, fixture, workDir) {
  // a folder and a file name with spaces and Japanese characters, as users have them
  const folder = path.join(workDir, '作業 フォルダ', path.basename(fixtureDir));
  fs.rmSync(folder, { recursive: true, force: true });
  fs.mkdirSync(folder, { recursive: true });
  const stem = path.basename(fixture.input, '.mqo');
  for (const file of fs.readdirSync(fixtureDir)) {
    if (!file.startsWith(stem) || file.endsWith('.expect.json')) continue;
    fs.copyFileSync(path.join(fixtureDir, file), path.join(folder, fixture.copyAs + file.slice(stem.length)));
  }
  return folder;
}

function checkFixtures(bin, fixturesDir, workDir) {
  const fixtures = [];
  for (const dir of fs.readdirSync(fixturesDir)) {
    const full = path.join(fixturesDir, dir);
    if (!fs.statSync(full).isDirectory()) continue;
    for (const file of fs.readdirSync(full))
      if (file.endsWith('.expect.json')) fixtures.push([full, JSON.parse(fs.readFileSync(path.join(full, file), 'utf8'))]);
  }
  if (fixtures.length === 0) fail(fixturesDir, 'no *.expect.json fixtures found');
  for (const [dir, fixture] of fixtures) {
    const folder = copyFixture(dir, fixture, workDir);
    const input = path.join(folder, fixture.copyAs + '.mqo');
    for (const run of fixture.runs) {
      const where = `${path.basename(dir)} (${run.name})`;
      const output = path.join(folder, `出力 ${run.name}.pmd`);
      fs.writeFileSync(output, 'an older file that the export must replace whole');
      const result = convert(bin, [...run.args, input, output]);
      if (result.status !== 0) {
        fail(where, `vantrel-convert exited ${result.status}: ${result.stderr.trim()}`);
        continue;
      }
      try {
        const { pmd, size } = parsePmdFile(output);
        checkStructure(where, pmd, size, true);
        checkExpected(where, pmd, run.expect);
        console.log(`ok   ${where}`);
      } catch (e) {
        fail(where, `mmd-parser cannot read the file: ${e}`);
      }
    }
  }
}

// --- what an MQO file itself says -------------------------------------------------------

function decodeText(bytes) {
  try {
    return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    return null;  // code page 932
  }
}

// The bytes a 20-byte name field keeps: 19 at most, never half a double-byte character.
function cutName(bytes, usable) {
  if (bytes.length <= usable) return bytes;
  let end = usable;
  for (let i = 0; i < usable;) {
    const b = bytes[i];
    const lead = (b >= 0x80 && b <= 0xa0) || b >= 0xe0;
    if (lead && i + 1 === usable) {
      end = i;
      break;
    }
    i += lead ? 2 : 1;
  }
  return bytes.subarray(0, end);
}

// Object names (raw bytes), depths and material count of an MQO file, by a plain line scan.
function scanMqo(bytes) {
  const objects = [];
  let materialCount = 0;
  let current = null;
  let level = 0;
  let start = 0;
  for (let i = 0; i <= bytes.length; i++) {
    if (i < bytes.length && bytes[i] !== 0x0a) continue;
    const line = bytes.subarray(start, i);
    start = i + 1;
    const text = line.toString('latin1').replace(/\r$/, '');
    if (level === 0) {
      const material = /^Material (\d+) \{/.exec(text);
      if (material) materialCount = Number(material[1]);
      if (text.startsWith('Object "')) {
        const close = line.indexOf(0x22, 8);
        current = { name: line.subarray(8, close), depth: 0 };
        objects.push(current);
      }
      if (text === 'Eof') break;
    } else if (level === 1 && current) {
      // the reading ends at a "BVertex " line, without the object it is in
      if (text.includes('BVertex ')) {
        objects.pop();
        break;
      }
      const depth = /^\s*depth (\d+)/.exec(text);
      if (depth) current.depth = Number(depth[1]);
    }
    for (const c of text) {
      if (c === '{') level++;
      if (c === '}') level = Math.max(0, level - 1);
    }
    if (level === 0) current = null;
  }
  return { objects, materialCount };
}

function mqoExpectations(file) {
  const bytes = fs.readFileSync(file);
  const { objects, materialCount } = scanMqo(bytes);
  const utf8 = decodeText(bytes) !== null;
  const sjis = new TextDecoder('shift_jis', { fatal: true });
  const names = objects.map((o) => {
    // only code page 932 bytes are written unchanged; other names are not compared
    const ascii = o.name.every((b) => b < 0x80);
    if (utf8 && !ascii) return null;
    try {
      return sjis.decode(cutName(o.name, 19));
    } catch {
      return null;
    }
  });
  const parents = objects.map((o, i) => {
    if (o.depth < 1) return -1;
    for (let j = i - 1; j >= 0; j--) if (objects[j].depth === o.depth - 1) return j;
    return -1;
  });
  const tails = objects.map((_, i) => Math.max(0, parents.indexOf(i)));
  const full = objects.map((o) => (utf8 ? o.name.toString('utf8') : decodeOrNull(sjis, o.name)));
  const types = parents.map((parent, i) =>
    parent >= 0 && full[i] !== null && full[parent] !== null && full[i] === full[parent] + '先' ? 7 : 1);
  return { names, parents, tails, types, materialCount };
}

function decodeOrNull(decoder, bytes) {
  try {
    return decoder.decode(bytes);
  } catch {
    return null;
  }
}

function defaultFrames(boneCount) {
  const shown = Math.max(boneCount - 1, 0);
  const per = shown <= 1200 ? 5 : 254;
  const frames = [];
  for (let k = 1, next = 1; k <= Math.min(Math.ceil(shown / per), 255); k++) {
    const bones = [];
    for (let n = 0; n < per && next < boneCount; n++) bones.push(next++);
    const name = `bones${String(k).padStart(3, '0')}`;
    frames.push({ name, englishName: name, bones });
  }
  return frames;
}

function findFiles(dir, extension) {
  const found = [];
  for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) found.push(...findFiles(full, extension));
    else if (entry.name.toLowerCase().endsWith(extension)) found.push(full);
  }
  return found.sort();
}

function checkCorpus(bin, mqoDir, workDir) {
  const out = path.join(workDir, 'corpus');
  fs.mkdirSync(out, { recursive: true });
  for (const file of findFiles(mqoDir, '.mqo')) {
    const where = path.relative(mqoDir, file);
    const output = path.join(out, where.replace(/[\\/]/g, '__') + '.pmd');
    fs.rmSync(output, { force: true });
    const result = convert(bin, [file, output]);
    if (result.status !== 0) {
      // a model beyond the format's limits is refused, and then no file may be left
      const refused = /beyond a PMD limit/.test(result.stderr);
      if (!refused) fail(where, `vantrel-convert exited ${result.status}: ${result.stderr.trim()}`);
      if (fs.existsSync(output)) fail(where, 'a refused export left a file behind');
      console.log(`${refused ? 'ok  ' : 'FAIL'} ${where}: ${result.stderr.trim()}`);
      continue;
    }
    let parsed;
    try {
      parsed = parsePmdFile(output);
    } catch (e) {
      fail(where, `mmd-parser cannot read the file: ${e}`);
      continue;
    }
    const { pmd, size } = parsed;
    checkStructure(where, pmd, size, true);
    const mqo = mqoExpectations(file);
    const base = path.basename(file, path.extname(file));
    // an ASCII file name has the same bytes in code page 932
    if (/^[\x20-\x7e]*$/.test(path.basename(file))) {
      expectSame(where, 'model name', pmd.metadata.modelName,
                 cutName(Buffer.from(base, 'latin1'), 19).toString('latin1'));
      if (path.basename(file).length <= 240)
        expectSame(where, 'comment', pmd.metadata.comment, `${path.basename(file)} から変換`);
    }
    expectSame(where, 'English model name', pmd.metadata.englishModelName, 'Model name');
    expectSame(where, 'English comment', pmd.metadata.englishComment, 'Comment.');
    expectSame(where, 'materials', pmd.metadata.materialCount, mqo.materialCount);
    expectSame(where, 'bones', pmd.metadata.boneCount, mqo.names.length);
    expectSame(where, 'bone parents', pmd.bones.map((b) => b.parentIndex), mqo.parents);
    expectSame(where, 'bone tails', pmd.bones.map((b) => b.tailIndex), mqo.tails);
    expectSame(where, 'bone types', pmd.bones.map((b) => b.type), mqo.types);
    let unchecked = 0;
    mqo.names.forEach((name, i) => {
      if (name === null) unchecked++;
      else expectSame(where, `bone ${i} name`, pmd.bones[i] && pmd.bones[i].name, name);
    });
    expectSame(where, 'English bone names', pmd.englishBoneNames.map((n) => n.name),
               mqo.names.map((_, i) => `bone${String(i).padStart(5, '0')}`));
    const frames = defaultFrames(mqo.names.length);
    expectSame(where, 'frame names', pmd.boneFrameNames.map((f) => f.name), frames.map((f) => f.name));
    expectSame(where, 'frame bones', frameBones(pmd), frames.map((f) => f.bones));
    expectSame(where, 'IKs', pmd.metadata.ikCount, 0);
    expectSame(where, 'rigid bodies', pmd.metadata.rigidBodyCount, 0);
    const m = pmd.metadata;
    console.log(`ok   ${where}: ${m.vertexCount} vertices, ${m.faceCount} triangles, ` +
                `${m.materialCount} materials, ${m.boneCount} bones` +
                (unchecked ? ` (${unchecked} names not in code page 932, not compared)` : ''));
  }
}

function selfTest(dir) {
  const files = findFiles(dir, '.pmd');
  if (files.length === 0) fail(dir, 'no .pmd files found');
  for (const file of files) {
    const where = path.relative(dir, file);
    try {
      const { pmd, size } = parsePmdFile(file);
      checkStructure(where, pmd, size, false);
      const m = pmd.metadata;
      console.log(`ok   ${where}: "${m.modelName}", ${m.vertexCount} vertices, ${m.faceCount} triangles, ` +
                  `${m.materialCount} materials, ${m.boneCount} bones, ${m.ikCount} IKs, ` +
                  `${m.morphCount} morphs, ${m.boneFrameNameCount} frames, ` +
                  `${m.rigidBodyCount} rigid bodies, ${m.constraintCount} joints`);
    } catch (e) {
      fail(where, `mmd-parser cannot read the file: ${e}`);
    }
  }
}

function main(argv) {
  const options = {};
  for (let i = 0; i < argv.length; i += 2) options[argv[i].replace(/^--/, '')] = argv[i + 1];
  if (options['self-test']) {
    selfTest(options['self-test']);
  } else if (options.convert && options.fixtures) {
    const work = options.work || fs.mkdtempSync(path.join(os.tmpdir(), 'vantrel-reader-check-'));
    fs.mkdirSync(work, { recursive: true });
    if (options.corpus && fs.existsSync(path.join(options.corpus, 'pmd'))) selfTest(path.join(options.corpus, 'pmd'));
    checkFixtures(options.convert, options.fixtures, work);
    if (options.corpus && fs.existsSync(path.join(options.corpus, 'mqo')))
      checkCorpus(options.convert, path.join(options.corpus, 'mqo'), work);
    else console.log('no MQO corpus: only the fixtures were checked');
  } else {
    console.error('usage: node check.js --self-test DIR | --convert BIN --fixtures DIR [--corpus DIR] [--work DIR]');
    return 2;
  }
  for (const f of failures) console.error(`FAIL ${f}`);
  console.log(`${checks} checks, ${failures.length} failures`);
  return failures.length ? 1 : 0;
}

process.exitCode = main(process.argv.slice(2));
