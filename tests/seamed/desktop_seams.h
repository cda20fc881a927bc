#pragma once

// The seams the tests that drive the program on an X server of their own set from its environment.
//   TAVORINDELA_SLOW_PICTURES=<folder>  each picture a window decodes is slow: as its decode begins the
//       program writes the file "decoding <n>" in the folder (n counting the decodes from 1), and the decode
//       lasts until the test writes "done <n>" there, or for the milliseconds the folder's file "each" holds;
//       then it writes "decoded <n>". A minute at most. While a decode is held, the file "focus" the test
//       writes there moves the focus, as a work may, to the control it names; the decode then removes it.
//   TAVORINDELA_TELL=<file>  the program tells what it shows in the file, as JSON written whole, a few times
//       a second while it changes: the windows shown, the controls (by name: their place on the screen, their
//       text), the focus, a modal box and a popup open, the pointer, whether input kept during long work
//       waits, and how many presses of a key or a button that came during long work it has kept.
void setDesktopSeams();
