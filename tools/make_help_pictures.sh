#!/usr/bin/env bash
# Renders the help pages' pictures of the program's own windows into resources/help/, each with its
# map of the controls it shows (the help pages point their callouts at them). Run it again whenever a
# window the help explains changes; then rebuild. Needs a build (./test or ./run) and the sqlite3 shell.
#   tools/make_help_pictures.sh
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="${TAVORINDELA_BUILD:-$here/build}/bin"
out="$here/resources/help"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A small catalogue: a few records of the kinds the pictures show.
"$bin/make_database" "$work/DataVQ.mdb"
sqlite3 "$work/DataVQ.mdb" <<'SQL'
BEGIN;
INSERT INTO Compositor (Nombre, Apellidos, Fecha1, Fecha2, Notas) VALUES
  ('Johann Sebastian', 'Bach', 1685, 1750, 'Cantor of St Thomas, Leipzig.'),
  ('Wolfgang Amadeus', 'Mozart', 1756, 1791, ''),
  ('Ludwig van', 'Beethoven', 1770, 1827, ''),
  ('Johannes', 'Brahms', 1833, 1897, '');
INSERT INTO Obra (Nombre, Numero, Tonalidad, Opus, NumeroOpus, Fecha1, Movimientos, TiempoMovimientos,
                  TiempoTotal, NumeroMovimientos, Autor) VALUES
  ('Symphony', '5', 'C minor', 'Op.', '67', 1808, 'Allegro con brio#Andante con moto#Scherzo#Allegro#',
   ' 447# 600# 300# 660#', 2007, 4, 'Beethoven'),
  ('Mass', '', 'B minor', '', '', 1749, '', '', 0, 0, 'Bach');
INSERT INTO Orquesta (OrqGrpCor, Nombre, Genero, Fecha) VALUES
  ('1', 'Berliner Philharmoniker', 'Symphonic', 1882),
  ('3', 'Monteverdi Choir', 'Baroque', 1964);
INSERT INTO Director (Nombre, Apellidos, Fecha1) VALUES ('Carlos', 'Kleiber', 1930), ('John Eliot', 'Gardiner', 1943);
INSERT INTO Interprete (Nombre, Apellidos, Instrumento, Fecha1) VALUES
  ('Glenn', 'Gould', 'Piano', 1932), ('Mstislav', 'Rostropovich', 'Cello', 1927);
INSERT INTO Soporte (Discografica, NumeroCatalogo, Formato) VALUES ('Deutsche Grammophon', '415 861-2', 'CD');
INSERT INTO Grabacion (IdCompositor, IdObra, IdSoporte, Notas) VALUES (3, 1, 1, '');
INSERT INTO RelacionDirector (IdGrabacion, IdDirector) VALUES (1, 1);
INSERT INTO RelacionOrquesta (IdGrabacion, IdOrquesta) VALUES (1, 1);
COMMIT;
SQL

# Each window opened through the strip's tabs, cropped to the window and the strip, 400 pixels wide.
"$bin/window_shot" --catalogue "$work" --tabs --crop --width 400 --palette --map --listed \
    1 "$out/add-1.png" \
    3 "$out/add-2-orchestra.png" \
    2 "$out/add-2.png" \
    7 "$out/add-3.png" \
    8 "$out/select.png" \
    15 "$out/show-edit.png" \
    19 "$out/show-edit-3.png" \
    22 "$out/list-print.png"
ls -l "$out"/*.png
