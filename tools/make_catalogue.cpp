// Writes a large generated catalogue for trials and benchmarks: realistic names and titles, notes of
// about 230 characters, a picture path on one record in ten, and Recordings linked to the other kinds
// through the relation tables when asked. The file has the schema make_database writes.
#include "data/kinds.h"
#include "data/schema.h"
#include "data/sqlite_handle.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// The defaults named here are set separately at the top of main; change both together. --help
// sends this text to stdout with exit code 0, while wrong usage sends it to stderr with exit code
// 2.
const char* const Usage =
    "usage: make_catalogue [options] <path of DataVQ.mdb>\n"
    "\n"
    "Writes a new catalogue of generated records: realistic names and titles, notes of about 230\n"
    "characters, a picture path on one record in ten. The file must not exist (see --replace).\n"
    "\n"
    "  --per-kind N        records of each chosen kind (default 1000)\n"
    "  --count K=N         N records of the kind K, whatever --per-kind says (may be repeated)\n"
    "  --kinds K1,K2,...   the kinds to fill, by table name (default: every kind but Grabacion);\n"
    "                      naming Grabacion asks for N Recordings as --recordings N does\n"
    "  --recordings N      Recordings, each linked to a Composer, a Work and a Format and, through\n"
    "                      the relation tables, to conductors, orchestras and performers of the\n"
    "                      kinds filled (default 0)\n"
    "  --seed S            seed of the generator: the same seed writes the same catalogue (default 1)\n"
    "  --replace           replace an existing file\n"
    "  --quiet             print nothing but errors\n"
    "  --help              this text\n"
    "\n"
    "Kinds: Compositor, Obra, Director, Orquesta, Soporte, Interprete, Grabacion, Instrumento,\n"
    "Agrupacion, Evento, Escenario, Publicacion, Emisora, Internet.\n"
    "Example: make_catalogue --per-kind 1000000 --kinds Compositor DataVQ.mdb\n"
    "         make_catalogue --kinds Compositor,Soporte --count Soporte=500 --recordings 10000 DataVQ.mdb\n";

// xoshiro256**: fast, and the same sequence for the same seed everywhere.
class Random {
  public:
    // Spreads the one seed over the four state words with splitmix64. The generator would stay at
    // zero for ever if all four words were zero; the four steps give four different words, so even
    // seed 0 works.
    explicit Random(std::uint64_t seed) {
        for (auto& s : s_) {
            seed += 0x9E3779B97F4A7C15ull;
            std::uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            s = z ^ (z >> 31);
        }
    }
    // The result is taken from the state before it moves on. The order of the updates is part of
    // the algorithm: `t` must be saved before s_[1] changes, and any other order gives another
    // sequence.
    std::uint64_t next() {
        const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
        const std::uint64_t t = s_[1] << 17;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = rotl(s_[3], 45);
        return result;
    }
    // 0 .. n-1
    std::int64_t below(std::int64_t n) {
        // `n` must be above zero, since a remainder by zero is undefined. The remainder favours
        // small values slightly, which does not matter at the sizes used here.
        return static_cast<std::int64_t>(next() % static_cast<std::uint64_t>(n));
    }
    // Both ends are included, and hi must not be less than lo: between(1, 3) takes below(3), which
    // is 0 to 2, and adds 1.
    std::int64_t between(std::int64_t lo, std::int64_t hi) { return lo + below(hi - lo + 1); }
    // chance(30) is true for the draws 0 to 29 out of 0 to 99. Zero is never true and 100 is
    // always true.
    bool chance(int percent) { return below(100) < percent; }
    // The list's length comes from its type, so a list can grow without a count to maintain. A new
    // length does change which entry a given seed picks.
    template <size_t N> const char* pick(const char* const (&list)[N]) { return list[below(N)]; }

  private:
    // k must lie between 1 and 63, because a shift by 64 is undefined; the calls use 7 and 45.
    static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    std::uint64_t s_[4];
};

// ---- Word lists ----

const char* const FirstNames[] = {
    "Johann Sebastian",
    "Wolfgang Amadeus",
    "Ludwig",
    "Franz",
    "Frédéric",
    "Antonín",
    "Leoš",
    "Béla",
    "Claude",
    "Maurice",
    "Gabriel",
    "Camille",
    "Hector",
    "Piotr Ilich",
    "Sergei",
    "Dmitri",
    "Igor",
    "Nikolai",
    "Modest",
    "Isaac",
    "Enrique",
    "Manuel",
    "Joaquín",
    "Federico",
    "Tomás Luis",
    "Antonio",
    "Domenico",
    "Alessandro",
    "Giuseppe",
    "Giacomo",
    "Gioachino",
    "Vincenzo",
    "Claudio",
    "Henry",
    "Edward",
    "Benjamin",
    "Ralph",
    "Gustav",
    "Anton",
    "Richard",
    "Johannes",
    "Robert",
    "Clara",
    "Fanny",
    "Felix",
    "Georg Friedrich",
    "Joseph",
    "Jean-Philippe",
    "François",
    "Marc-Antoine",
    "Jean-Baptiste",
    "Hildegard",
    "Arvo",
    "Kaija",
    "Jean",
    "Edvard",
    "Carl",
    "Zoltán",
    "György",
    "Krzysztof",
    "Henryk",
    "Karol",
    "Witold",
    "Bohuslav",
    "Bedřich",
    "Josef",
    "Alban",
    "Arnold",
    "Anton",
    "Paul",
    "Kurt",
    "Olivier",
    "Pierre",
    "Francis",
    "Erik",
    "Heitor",
    "Alberto",
    "Astor",
    "Ástor",
    "Agustín",
    "María",
    "Teresa",
    "Ángeles",
    "Lucía",
    "Inés",
    "Begoña",
    "Montserrat",
    "Pilar",
    "Núria",
    "Ainhoa",
    "José",
    "Jesús",
    "Ramón",
    "Andrés",
    "Víctor",
    "Óscar",
    "Iñaki",
    "Martha",
    "Anne-Sophie",
    "Mstislav",
    "Yo-Yo",
    "Jiří",
    "Herbert",
    "Wilhelm",
    "Otto",
    "Sir Simon",
    "Daniel",
    "Claudio",
    "Riccardo",
    "Zubin",
    "Mariss",
    "Nikolaus",
    "René",
    "Jordi",
    "Philippe",
    "Christophe",
    "Teodor",
    "Valery",
    "Yannick",
    "Gustavo",
    "Elīna",
    "Cecilia",
    "Plácido",
    "Luciano",
    "Renée",
    "Jessye",
    "Dietrich",
    "Fritz",
    "Ida",
    "Hélène",
    "Maria João",
    "Grigory",
};

// Wagner, Peña and Santos stand here twice and so come up twice as often as the rest. The list
// also names string quartets, books and web sites, not just people.
const char* const Surnames[] = {
    "Bach",
    "Mozart",
    "Beethoven",
    "Schubert",
    "Chopin",
    "Dvořák",
    "Janáček",
    "Bartók",
    "Debussy",
    "Ravel",
    "Fauré",
    "Saint-Saëns",
    "Berlioz",
    "Tchaikovsky",
    "Rachmaninov",
    "Shostakovich",
    "Stravinsky",
    "Rimsky-Korsakov",
    "Mussorgsky",
    "Albéniz",
    "Granados",
    "de Falla",
    "Turina",
    "Rodrigo",
    "Victoria",
    "Vivaldi",
    "Scarlatti",
    "Corelli",
    "Verdi",
    "Puccini",
    "Rossini",
    "Bellini",
    "Monteverdi",
    "Purcell",
    "Elgar",
    "Britten",
    "Vaughan Williams",
    "Mahler",
    "Bruckner",
    "Wagner",
    "Brahms",
    "Schumann",
    "Mendelssohn",
    "Händel",
    "Haydn",
    "Rameau",
    "Couperin",
    "Lully",
    "Charpentier",
    "von Bingen",
    "Pärt",
    "Saariaho",
    "Sibelius",
    "Grieg",
    "Nielsen",
    "Kodály",
    "Ligeti",
    "Penderecki",
    "Górecki",
    "Szymanowski",
    "Lutosławski",
    "Martinů",
    "Smetana",
    "Suk",
    "Berg",
    "Schönberg",
    "Webern",
    "Hindemith",
    "Weill",
    "Messiaen",
    "Boulez",
    "Poulenc",
    "Satie",
    "Villa-Lobos",
    "Ginastera",
    "Piazzolla",
    "Mompou",
    "Guridi",
    "Usandizaga",
    "Arriaga",
    "Sarasate",
    "Tárrega",
    "Chapí",
    "Bretón",
    "Sorozábal",
    "Montsalvatge",
    "Halffter",
    "García Abril",
    "Gerhard",
    "Argerich",
    "Mutter",
    "Rostropovich",
    "Casals",
    "Karajan",
    "Furtwängler",
    "Klemperer",
    "Abbado",
    "Muti",
    "Mehta",
    "Jansons",
    "Harnoncourt",
    "Jacobs",
    "Savall",
    "Herreweghe",
    "Gardiner",
    "Rousset",
    "Currentzis",
    "Gergiev",
    "Nézet-Séguin",
    "Dudamel",
    "Garanča",
    "Bartoli",
    "Domingo",
    "Pavarotti",
    "Fleming",
    "Norman",
    "Fischer-Dieskau",
    "Wunderlich",
    "Haendel",
    "Grimaud",
    "Pires",
    "Sokolov",
    "Zimerman",
    "Ólafsson",
    "Müller",
    "Schäfer",
    "Weiß",
    "Jiménez",
    "Martínez",
    "Fernández",
    "González",
    "Rodríguez",
    "López",
    "Sánchez",
    "Pérez",
    "Gómez",
    "Díaz",
    "Álvarez",
    "Muñoz",
    "Romero",
    "Gutiérrez",
    "Ibáñez",
    "Núñez",
    "Peña",
    "Castaño",
    "Ordóñez",
    "Sáenz",
    "Zúñiga",
    "Ruiz",
    "Moreno",
    "Navarro",
    "Torres",
    "Domínguez",
    "Vázquez",
    "Ramos",
    "Gil",
    "Serrano",
    "Blanco",
    "Molina",
    "Morales",
    "Suárez",
    "Ortega",
    "Delgado",
    "Castro",
    "Ortiz",
    "Rubio",
    "Marín",
    "Sanz",
    "Iglesias",
    "Medina",
    "Garrido",
    "Cortés",
    "Castillo",
    "Santos",
    "Lozano",
    "Guerrero",
    "Cano",
    "Prieto",
    "Méndez",
    "Cruz",
    "Calvo",
    "Gallego",
    "Vidal",
    "León",
    "Márquez",
    "Herrera",
    "Peña",
    "Flores",
    "Cabrera",
    "Campos",
    "Vega",
    "Fuentes",
    "Carrasco",
    "Diez",
    "Caballero",
    "Reyes",
    "Nieto",
    "Aguilar",
    "Pascual",
    "Santana",
    "Herrero",
    "Lorenzo",
    "Hidalgo",
    "Montero",
    "Giménez",
    "Ibarra",
    "Durán",
    "Smith",
    "Jones",
    "Williams",
    "Brown",
    "Taylor",
    "Davies",
    "Evans",
    "Wilson",
    "Thomas",
    "Johnson",
    "Dubois",
    "Lefèvre",
    "Moreau",
    "Lambert",
    "Bonnet",
    "François",
    "Girard",
    "Rousseau",
    "Mercier",
    "Faure",
    "Schmidt",
    "Schneider",
    "Fischer",
    "Meyer",
    "Wagner",
    "Becker",
    "Hoffmann",
    "Schulz",
    "Koch",
    "Bauer",
    "Rossi",
    "Russo",
    "Ferrari",
    "Esposito",
    "Bianchi",
    "Romano",
    "Colombo",
    "Ricci",
    "Marino",
    "Greco",
    "Nowak",
    "Kowalski",
    "Wiśniewski",
    "Wójcik",
    "Kowalczyk",
    "Kamiński",
    "Novák",
    "Svoboda",
    "Dvořáková",
    "Černý",
    "Procházka",
    "Kuchař",
    "Horváth",
    "Kovács",
    "Szabó",
    "Tóth",
    "Nagy",
    "Ivanov",
    "Petrov",
    "Sokolova",
    "Smirnov",
    "Popov",
    "Andersson",
    "Johansson",
    "Karlsson",
    "Nilsson",
    "Hansen",
    "Jensen",
    "Virtanen",
    "Korhonen",
    "Mäkinen",
    "Sørensen",
    "Åberg",
    "Øvrebø",
    "de Vries",
    "van Dijk",
    "Jansen",
    "Silva",
    "Santos",
    "Oliveira",
    "Gonçalves",
    "Conceição",
    "Takahashi",
    "Tanaka",
    "Kim",
    "Lee",
    "Wang",
};

// A City and a Country are drawn separately, so a record may pair a town with a country it is not
// in.
const char* const Cities[] = {
    "Madrid",        "Barcelona",       "Sevilla",   "Málaga",
    "Córdoba",       "Valencia",        "Bilbao",    "A Coruña",
    "Oviedo",        "Cádiz",           "Zaragoza",  "Salamanca",
    "León",          "Cáceres",         "Logroño",   "Pamplona",
    "San Sebastián", "Ávila",           "Segovia",   "Wien",
    "Salzburg",      "Berlin",          "München",   "Köln",
    "Düsseldorf",    "Leipzig",         "Dresden",   "Zürich",
    "Genève",        "Paris",           "Orléans",   "Besançon",
    "Lyon",          "Aix-en-Provence", "London",    "Edinburgh",
    "Manchester",    "Dublin",          "Praha",     "Brno",
    "Kraków",        "Warszawa",        "Budapest",  "Göteborg",
    "Stockholm",     "Reykjavík",       "Helsinki",  "Oslo",
    "København",     "Amsterdam",       "Bruxelles", "Roma",
    "Milano",        "Venezia",         "Napoli",    "Lisboa",
    "Porto",         "New York",        "Boston",    "Chicago",
    "Montréal",      "Québec",          "São Paulo", "Bogotá",
    "Buenos Aires",  "México",          "Tokyo",     "Sankt-Peterburg",
    "Moskva",        "Bayreuth",        "Lucerne",
};

const char* const Countries[] = {
    "España",          "Austria",      "Alemania",  "Suiza",  "Francia",  "Reino Unido",    "Irlanda",
    "República Checa", "Polonia",      "Hungría",   "Suecia", "Islandia", "Finlandia",      "Noruega",
    "Dinamarca",       "Países Bajos", "Bélgica",   "Italia", "Portugal", "Estados Unidos", "Canadá",
    "Brasil",          "Colombia",     "Argentina", "México", "Japón",    "Rusia",
};

// Each phrase ends with a space because notes() joins them with nothing between; the space left at
// the very end is trimmed there.
const char* const NotePhrases[] = {
    "Studied harmony and counterpoint in Vienna with a pupil of Albrechtsberger. ",
    "Estudió composición en el Real Conservatorio de Madrid y amplió estudios en París. ",
    "First performed at the Musikverein under the composer's own direction. ",
    "Grabación de referencia, con un sonido cálido y muy equilibrado. ",
    "The slow movement was added after the première and revised twice. ",
    "Dedicated to the Archduke Rudolph, his patron and pupil. ",
    "Obra de juventud, publicada póstumamente por su hermano. ",
    "Recorded live in one take; the audience is barely audible. ",
    "Las notas del libreto incluyen un ensayo sobre la génesis de la obra. ",
    "Uses period instruments tuned at a = 415 Hz. ",
    "The manuscript was rediscovered in a Kraków library in 1977. ",
    "Crítica muy favorable en la prensa especializada de la época. ",
    "A favourite of the collection: bought second-hand in Zürich. ",
    "Edición crítica revisada según las fuentes autógrafas. ",
    "The orchestration shows the influence of Berlioz and Liszt. ",
    "Cantó en los principales teatros de Europa y América. ",
    "Commissioned for the opening of the new concert hall. ",
    "Sonido remasterizado a partir de las cintas originales. ",
    "Long out of print; reissued with two unpublished takes. ",
    "Fue maestro de capilla en la catedral durante veinte años. ",
    "Premiered in Prague with the composer at the piano. ",
    "Incluye un cuadernillo con fotografías de la sesión. ",
    "Tempos on the brisk side, articulation crisp and light. ",
    "Según sus cartas, la terminó en apenas tres semanas. ",
};

const char* const Titles[] = {
    "Symphony",       "Piano Sonata", "String Quartet", "Piano Concerto",  "Violin Concerto",
    "Cello Sonata",   "Mass",         "Requiem",        "Nocturne",        "Prelude and Fugue",
    "Suite",          "Serenade",     "Sinfonía",       "Cantata",         "Étude",
    "Ballade",        "Divertimento", "Trio Sonata",    "Concerto grosso", "Stabat Mater",
    "Magnificat",     "Te Deum",      "Partita",        "Impromptu",       "Rhapsody",
    "Symphonic Poem", "Overture",     "Sonatina",       "Fantasía",        "Variaciones",
};

const char* const Keys[] = {
    "C major",       "C minor",  "D major",        "D minor",   "E-flat major", "E minor",      "F major",
    "F-sharp minor", "G major",  "G minor",        "A major",   "A minor",      "B-flat major", "B minor",
    "Do mayor",      "Re menor", "Mi bemol mayor", "Sol menor", "La mayor",     "Si menor",     "",
};

// Only the prefix. The number goes into a column of its own, through Fill::CatalogueNumber.
const char* const Catalogues[] = {"BWV", "K.", "Hob.", "D.", "RV", "HWV",
                                  "WoO", "L.", "Sz.",  "B.", "JW", "TrV"};

const char* const Subtitles[] = {
    "Eroica",         "Pathétique",
    "Unfinished",     "Moonlight",
    "Jupiter",        "From the New World",
    "Appassionata",   "Resurrection",
    "Tragic",         "Italian",
    "Scottish",       "Titan",
    "Pastoral",       "Emperor",
    "Little Russian", "Kreutzer",
    "Spring",         "The Lark",
    "Rosamunde",      "Death and the Maiden",
    "Heroica",        "Española",
};

// No entry may contain "#": fillMovements puts that sign after each name to end it, so one inside
// a name would make two movements of it.
const char* const Tempi[] = {
    "Allegro con brio",
    "Andante con moto",
    "Adagio molto e cantabile",
    "Scherzo. Allegro vivace",
    "Menuetto. Allegretto",
    "Presto",
    "Rondo. Allegro",
    "Largo",
    "Finale. Allegro ma non troppo",
    "Allegro moderato",
    "Andantino",
    "Tempo di minuetto",
    "Vivace",
    "Lento assai",
    "Allemande",
    "Courante",
    "Sarabande",
    "Gigue",
    "Aria",
    "Kyrie",
    "Gloria",
    "Credo",
    "Sanctus",
    "Agnus Dei",
    "Introducción",
};

// Follows a city, as in "Oslo Chamber Orchestra". The next list follows a surname, and the choirs
// come before " de " and a city.
const char* const OrchestraForms[] = {"Philharmonic Orchestra",   "Symphony Orchestra",
                                      "Chamber Orchestra",        "Orquesta Sinfónica",
                                      "Radio Symphony Orchestra", "Orquesta Barroca"};
const char* const EnsembleForms[] = {"String Quartet", "Piano Trio", "Ensemble", "Consort",
                                     "Quinteto de Viento"};
const char* const ChoirForms[] = {"Chamber Choir", "Coro Nacional", "Cathedral Choir", "Orfeón",
                                  "Capilla Real"};
const char* const Genres[] = {"Symphonic", "Chamber",      "Baroque", "Early music",
                              "Opera",     "Contemporary", "Sacred"};

const char* const Labels[] = {
    "Deutsche Grammophon",
    "Decca",
    "EMI Classics",
    "Philips",
    "Sony Classical",
    "Harmonia Mundi",
    "Naxos",
    "Hyperion",
    "Chandos",
    "BIS",
    "ECM New Series",
    "Erato",
    "Archiv Produktion",
    "Alia Vox",
    "Virgin Classics",
    "Teldec",
    "Supraphon",
    "Melodiya",
    "RCA Red Seal",
    "Columbia",
    "Glossa",
    "Astrée",
    "Ondine",
    "Accent",
};
const char* const Collections[] = {"The Originals",
                                   "Legendary Recordings",
                                   "Great Recordings of the Century",
                                   "Grandes Intérpretes",
                                   "Musique d'abord",
                                   "Eloquence",
                                   "",
                                   ""};
const char* const Formats[] = {"CD", "LP", "DVD", "SACD", "Blu-ray", "Cassette", "MP3", "FLAC"};
const char* const RecordingKinds[] = {"DDD", "ADD", "AAD", "Live", "Studio", "Directo"};

// Serves both the performers' instrument or voice and the records of the Instrumento table, so
// voices turn up there as well.
const char* const Instruments[] = {
    "Piano",       "Violin", "Cello",          "Viola",    "Soprano", "Mezzo-soprano", "Tenor",   "Baritone",
    "Bass",        "Flute",  "Oboe",           "Clarinet", "Bassoon", "Horn",          "Trumpet", "Guitar",
    "Harpsichord", "Organ",  "Viola da gamba", "Laúd",     "Vihuela", "Contratenor",   "Arpa",    "Percusión",
};
const char* const Makers[] = {
    "Stradivari", "Guarneri", "Amati",  "Steinway & Sons", "Bösendorfer",   "Érard",   "Pleyel", "Bechstein",
    "Blüthner",   "Ruckers",  "Taskin", "Yamaha",          "Cavaillé-Coll", "Ramírez", "Torres", "Fazioli"};
const char* const Models[] = {"Model D",  "Concert grand", "Upright",   "Baroque", "Modern copy",
                              "Original", "Two manuals",   "Classical", "Flamenca"};

const char* const Activities[] = {"Concerts",
                                  "Festival",
                                  "Education",
                                  "Choral society",
                                  "Publishing",
                                  "Conciertos",
                                  "Ciclo de música de cámara",
                                  "Competitions",
                                  "Opera season"};
// Each entry ends in a word such as "de" or "of", because a city is put straight after it. The
// event forms below work in the same way.
const char* const EntityForms[] = {"Sociedad Filarmónica de", "Music Society of",
                                   "Friends of Music of",     "Asociación Musical de",
                                   "Juventudes Musicales de", "Société des Concerts de"};
const char* const EventForms[] = {"Festival de Música de",       "Summer Festival of",
                                  "Semana de Música Antigua de", "International Piano Competition of",
                                  "Quincena Musical de",         "Proms of"};
const char* const Venues[] = {
    "Teatro Real",        "Musikverein",       "Wigmore Hall",       "Palau de la Música",
    "Concertgebouw",      "Carnegie Hall",     "Auditorio Nacional", "Gran Teatre del Liceu",
    "Teatro alla Scala",  "Royal Albert Hall", "Philharmonie",       "Salle Pleyel",
    "Konzerthaus",        "Rudolfinum",        "Suntory Hall",       "Teatro de la Maestranza",
    "Palacio Euskalduna",
};
const char* const VenueKinds[] = {"Concert hall", "Opera house", "Church",
                                  "Theatre",      "Auditorio",   "Open air"};

// A surname is put after each of these, so they too end in a word that leads on to a name.
const char* const BookForms[] = {"The Life of",       "Vida y obra de",      "A Guide to",
                                 "Letters of",        "Conversations with",  "Catálogo de la obra de",
                                 "The Symphonies of", "Die Klaviermusik von"};
const char* const PublicationFormats[] = {"Book", "DVD", "Score", "Magazine", "Video", "Libro", "Partitura"};
// Used for the subjects of publications and of web sites, and as the second word of a site's
// title.
const char* const Subjects[] = {"Biography", "Analysis",       "History", "Opera",      "Documentary",
                                "Historia",  "Interpretación", "Scores",  "Recordings", "News"};
const char* const Publishers[] = {"Alianza Editorial",
                                  "Oxford University Press",
                                  "Bärenreiter",
                                  "Henle",
                                  "Schott",
                                  "Cambridge University Press",
                                  "Breitkopf & Härtel",
                                  "Ricordi",
                                  "Durand",
                                  "Editorial Música Mundana",
                                  "Peters",
                                  "Universal Edition"};
const char* const Stations[] = {
    "Radio Clásica", "BBC Radio 3", "France Musique",      "Catalunya Música",      "WQXR",
    "Klassik Radio", "ORF Ö1",      "Radio Swiss Classic", "Radio 4 Concertzender", "Bayern Klassik",
    "Mezzo",         "Medici.tv"};
const char* const Media[] = {"Radio", "Television", "Internet", "Satellite", "Radio digital"};
const char* const Zones[] = {"National", "Europe", "Regional", "Worldwide", "Local"};
// These become part of host names in web and mail addresses, so they must stay plain lower-case
// ASCII without spaces.
const char* const Sites[] = {"scores", "archive", "society",     "foundation", "musicaantigua",
                             "opera",  "lieder",  "discography", "festival",   "partituras"};

// ---- Writing ----

// One row's values in column order; numbers and texts apart, text in reused buffers.
struct RowValues {
    // The three vectors run side by side, one place for each column of the plan. `numeric` tells
    // which of the other two holds the value; the place in the other one may keep something from
    // an earlier row and must not be read.
    std::vector<std::string> text;
    std::vector<std::int64_t> number;
    std::vector<bool> numeric;
    // Called once for each kind, before its first row. The later rows overwrite the values in
    // place.
    void resize(size_t n) {
        text.resize(n);
        number.assign(n, 0);
        numeric.assign(n, false);
    }
    void setText(size_t i, std::string v) {
        numeric[i] = false;
        text[i] = std::move(v);
    }
    void setNumber(size_t i, std::int64_t v) {
        // The old text is left where it is; the flag alone makes fillKind bind the number.
        numeric[i] = true;
        number[i] = v;
    }
};

// What fills a column.
enum class Fill {
    // Also the answer for a column that fillOf has no rule for.
    Empty,
    Notes,
    Picture,
    // Shared by the columns that describe a Work's movements. They have to agree with each other,
    // so fillMovements writes them together.
    Movements,
    TypeCode,
    Century,
    Year1,
    // Depends on the Year1 drawn earlier in the same row.
    Year2,
    Year,
    // A year stored as text, unlike the three above, which are stored as numbers.
    YearText,
    Person,
    Surname,
    FullName,
    Instrument,
    WorkTitle,
    WorkNumber,
    Key,
    Opus,
    OpusNumber,
    Catalogue,
    CatalogueNumber,
    Subtitle,
    Ensemble,
    Genre,
    Label,
    LabelNumber,
    Collection,
    Reference,
    Format,
    RecordingKind,
    Shelf,
    Maker,
    Model,
    Entity,
    Event,
    Venue,
    City,
    Country,
    Activity,
    VenueKind,
    BookTitle,
    PublicationFormat,
    Subject,
    Isbn,
    Publisher,
    Station,
    Media,
    Zone,
    Frequency,
    SiteTitle,
    Url,
    EMail,
};

// Chooses the fill in steps, and the first match wins: the column's value kind, then names that
// mean the same in any table, then names that depend on the table. The order matters, as the same
// name can mean different things: Autor is a surname in Obra but a full name in Publicacion.
Fill fillOf(const KindDef& k, const ColumnDef& c) {
    switch (c.kind) {
    case ValueKind::Notes:
        return Fill::Notes;
    case ValueKind::Picture:
        return Fill::Picture;
    case ValueKind::HashList:
        return Fill::Movements;
    case ValueKind::TypeCode:
        return Fill::TypeCode;
    default:
        break;
    }
    const QString& t = k.table;
    const QString& n = c.name;
    // Tells whether the kind's table is one of those listed; the comparison is exact, capitals
    // included.
    auto in = [&](std::initializer_list<const char*> tables) {
        for (const char* x : tables)
            if (t == QLatin1String(x)) return true;
        return false;
    };
    if (n == "Fecha1") return Fill::Year1;
    if (n == "Fecha2") return Fill::Year2;
    if (n == "Fecha") return Fill::Year;
    if (n == "Siglo") return Fill::Century;
    // The total time and the number of movements are sent to the same fill as the lists, so that
    // they are worked out from them and not drawn on their own.
    if (n == "TiempoTotal" || n == "NumeroMovimientos") return Fill::Movements;
    // The three kinds of people share their name columns. Instrumento is tested here for all
    // three, though it has an effect only where the table has such a column.
    if (in({"Compositor", "Director", "Interprete"})) {
        if (n == "Nombre") return Fill::Person;
        if (n == "Apellidos") return Fill::Surname;
        if (n == "Instrumento") return Fill::Instrument;
    }
    if (t == "Obra") {
        if (n == "Nombre") return Fill::WorkTitle;
        if (n == "Numero") return Fill::WorkNumber;
        if (n == "Tonalidad") return Fill::Key;
        if (n == "Opus") return Fill::Opus;
        if (n == "NumeroOpus") return Fill::OpusNumber;
        if (n == "Catalogo") return Fill::Catalogue;
        if (n == "NumeroCatalogo") return Fill::CatalogueNumber;
        if (n == "Subtitulo") return Fill::Subtitle;
        if (n == "Autor") return Fill::Surname;
    }
    if (t == "Orquesta") {
        if (n == "Nombre") return Fill::Ensemble;
        if (n == "Genero") return Fill::Genre;
    }
    // Grabacion is a column here, the kind of recording, and not the table of that name.
    if (t == "Soporte") {
        if (n == "Discografica") return Fill::Label;
        if (n == "NumeroCatalogo") return Fill::LabelNumber;
        if (n == "Coleccion") return Fill::Collection;
        if (n == "NumeroReferencia") return Fill::Reference;
        if (n == "Formato") return Fill::Format;
        if (n == "Grabacion") return Fill::RecordingKind;
        if (n == "Recopilacion" || n == "Edicion") return Fill::YearText;
    }
    // Not tied to a table: the shelf is filled in whichever kind has this column. The same goes
    // for Entidad, Evento, Escenario, Ciudad, Pais and Actividad below.
    if (n == "Emplazamiento") return Fill::Shelf;
    if (t == "Instrumento") {
        if (n == "Instrumento") return Fill::Instrument;
        if (n == "Constructor") return Fill::Maker;
        if (n == "Modelo") return Fill::Model;
    }
    if (n == "Entidad") return Fill::Entity;
    if (n == "Evento") return Fill::Event;
    if (n == "Escenario") return Fill::Venue;
    if (n == "Ciudad") return Fill::City;
    if (n == "Pais") return Fill::Country;
    // The one shared name whose meaning changes: for a venue it is the sort of hall, elsewhere
    // what the body or event does.
    if (n == "Actividad") return t == "Escenario" ? Fill::VenueKind : Fill::Activity;
    if (t == "Publicacion") {
        if (n == "Titulo") return Fill::BookTitle;
        if (n == "Autor") return Fill::FullName;
        if (n == "Formato") return Fill::PublicationFormat;
        if (n == "Tema") return Fill::Subject;
        if (n == "ISBN") return Fill::Isbn;
        if (n == "Editorial") return Fill::Publisher;
    }
    if (t == "Emisora") {
        if (n == "Emisora") return Fill::Station;
        if (n == "Medio") return Fill::Media;
        if (n == "Zona") return Fill::Zone;
        if (n == "Frecuencia") return Fill::Frequency;
    }
    if (t == "Internet") {
        if (n == "Titulo") return Fill::SiteTitle;
        if (n == "URL") return Fill::Url;
        if (n == "EMail") return Fill::EMail;
        if (n == "Tema") return Fill::Subject;
    }
    // A column added to the schema without a rule here causes no error. It is written as an empty
    // text, not as NULL.
    return Fill::Empty;
}

// The columns a kind's rows are written with (the key left out) and what fills each.
struct KindPlan {
    // These point into the KindDef that planOf was given, so the plan must not outlive it.
    std::vector<const ColumnDef*> columns;
    // fills[i] belongs to columns[i], and the same index is used in RowValues and, plus one, for
    // the statement's parameters.
    std::vector<Fill> fills;
    std::string folder; // of its pictures
};

KindPlan planOf(const KindDef& k) {
    KindPlan p;
    for (const ColumnDef& c : k.columns) {
        // SQLite numbers the rows itself when the key is left out. In a new file the keys run from
        // 1, and fillRecordings counts on that when it picks a row to link to.
        if (c.kind == ValueKind::Key) continue;
        p.columns.push_back(&c);
        p.fills.push_back(fillOf(k, c));
    }
    p.folder = k.table.toLower().toStdString();
    return p;
}

// Makes up the values of the rows. All of them come from one random stream, so a draw that is
// added, dropped or moved changes everything generated after it for the same seed.
class Generator {
  public:
    explicit Generator(std::uint64_t seed) : rnd_(seed) {}

    std::string person() { return rnd_.pick(FirstNames); }
    std::string surname() {
        std::string s = rnd_.pick(Surnames);
        // Spanish style: a second surname now and then.
        if (rnd_.chance(30)) s += std::string(" ") + rnd_.pick(Surnames);
        return s;
    }

    // Joins random phrases until the text has 200 to 260 bytes and then cuts it, so notes vary in
    // length and may stop in the middle of a word. Lengths are counted in bytes; accented letters
    // take two or more.
    std::string notes() {
        std::string s;
        const size_t target = static_cast<size_t>(rnd_.between(200, 260));
        while (s.size() < target)
            s += rnd_.pick(NotePhrases);
        // Cut at a character boundary near the target.
        size_t cut = std::min(s.size(), target + 10);
        // In UTF-8 the bytes after the first of a character have the form 10xxxxxx. If the cut
        // falls on one, it moves on until the character is complete: for "é", C3 A9, a cut before
        // A9 moves one byte further.
        while (cut < s.size() && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80)
            ++cut;
        s.resize(cut);
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        return s;
    }

    // Fills the values of one row, in the order of the plan's columns.
    void fill(const KindPlan& p, std::int64_t row, RowValues& v) {
        // Without this reset, a row with no first year would base its second one on the person of
        // the row before.
        lifeStart_ = 0;
        bool movements = false;
        for (size_t i = 0; i < p.columns.size(); ++i) {
            // Left for the end, because these columns share one set of movements and may stand
            // anywhere in the table.
            if (p.fills[i] == Fill::Movements) {
                movements = true;
                continue;
            }
            if (isNumber(p.fills[i])) {
                v.setNumber(i, number(p.fills[i]));
            } else {
                std::string s = text(p, p.fills[i], row);
                // A maxLength of 0 or less is taken as no limit.
                if (p.columns[i]->maxLength > 0) cutTo(s, static_cast<size_t>(p.columns[i]->maxLength));
                v.setText(i, std::move(s));
            }
        }
        if (movements) fillMovements(p, v);
    }

    // fillRecordings draws its links from the same stream as the rows, so the one seed covers the
    // whole catalogue.
    Random& random() { return rnd_; }

  private:
    // Must name exactly the fills that number() produces. One missing here would go to text() and
    // come back as an empty string. TypeCode and YearText look like numbers but are stored as
    // text.
    static bool isNumber(Fill f) {
        return f == Fill::Century || f == Fill::Year1 || f == Fill::Year2 || f == Fill::Year;
    }

    std::int64_t number(Fill f) {
        switch (f) {
        case Fill::Century:
            return rnd_.between(15, 21);
        case Fill::Year1:
            // Kept for Year2 in the same row, which works only if Fecha1 comes before Fecha2 in
            // the table's column order.
            lifeStart_ = rnd_.between(1550, 1995);
            return lifeStart_;
        case Fill::Year2: {
            // No first year has been drawn for this row, so there is nothing to count from.
            if (lifeStart_ == 0) return 0;
            const std::int64_t end = lifeStart_ + rnd_.between(25, 90);
            // A year after 2023 is written as 0. A first year of 1685 plus 65 gives 1750; 1950
            // plus 80 would be 2030 and gives 0.
            return end > 2023 ? 0 : end;
        }
        // Reached for Fill::Year only.
        default:
            return rnd_.between(1700, 2023);
        }
    }

    std::string text(const KindPlan& p, Fill f, std::int64_t row) {
        switch (f) {
        case Fill::Empty:
            return std::string();
        case Fill::Notes:
            return notes();
        case Fill::Picture:
            // One row in ten gets a path, made from the plan's folder and the row number: row 20
            // of Compositor would end in compositor_20.jpg. No picture is created; only the path
            // is stored.
            if (rnd_.below(10) != 0) return std::string();
            return "/home/musica/imagenes/" + p.folder + "/" + p.folder + "_" + std::to_string(row) + ".jpg";
        case Fill::TypeCode:
            // The code is 1, 2 or 3, written as text.
            return std::to_string(rnd_.between(1, 3));
        case Fill::YearText:
            return std::to_string(rnd_.between(1950, 2023));
        case Fill::Person:
            return person();
        case Fill::Surname:
            return surname();
        case Fill::FullName:
            return person() + " " + surname();
        case Fill::Instrument:
            return rnd_.pick(Instruments);
        case Fill::WorkTitle: {
            std::string s = rnd_.pick(Titles);
            if (rnd_.chance(40)) s += std::string(" in ") + rnd_.pick(Keys);
            return s;
        }
        case Fill::WorkNumber:
            return rnd_.chance(60) ? std::to_string(rnd_.between(1, 12)) : std::string();
        case Fill::Key:
            return rnd_.pick(Keys);
        case Fill::Opus:
            return rnd_.chance(70) ? "Op." : "";
        case Fill::OpusNumber:
            return std::to_string(rnd_.between(1, 140));
        case Fill::Catalogue:
            return rnd_.pick(Catalogues);
        case Fill::CatalogueNumber:
            return std::to_string(rnd_.between(1, 1100));
        case Fill::Subtitle:
            return rnd_.chance(30) ? rnd_.pick(Subtitles) : "";
        case Fill::Ensemble:
            // An ensemble is an orchestra named after a city, a small group named after a person
            // or a choir of a city, each equally likely.
            switch (rnd_.between(1, 3)) {
            case 1:
                // The first part has to be made a std::string, because two plain C strings cannot
                // be joined with +. The same is done in the other names put together below.
                return std::string(rnd_.pick(Cities)) + " " + rnd_.pick(OrchestraForms);
            case 2:
                return std::string(rnd_.pick(Surnames)) + " " + rnd_.pick(EnsembleForms);
            default:
                return std::string(rnd_.pick(ChoirForms)) + " de " + rnd_.pick(Cities);
            }
        case Fill::Genre:
            return rnd_.pick(Genres);
        case Fill::Label:
            return rnd_.pick(Labels);
        case Fill::LabelNumber: {
            std::string s;
            // The cast matters: the sum is a 64-bit integer and has to become a letter again. The
            // result looks like "QK 417 305-2".
            s += static_cast<char>('A' + rnd_.below(26));
            s += static_cast<char>('A' + rnd_.below(26));
            return s + " " + std::to_string(rnd_.between(100, 999)) + " " +
                   std::to_string(rnd_.between(100, 999)) + "-2";
        }
        case Fill::Collection:
            return rnd_.pick(Collections);
        case Fill::Reference:
            return "Vol. " + std::to_string(rnd_.between(1, 60));
        case Fill::Format:
            return rnd_.pick(Formats);
        case Fill::RecordingKind:
            return rnd_.pick(RecordingKinds);
        case Fill::Shelf:
            // Half of the places are in English, such as "Shelf C-17", and half in Spanish, so
            // that searches and sorting meet both.
            if (rnd_.chance(50))
                return "Shelf " + std::string(1, static_cast<char>('A' + rnd_.below(12))) + "-" +
                       std::to_string(rnd_.between(1, 40));
            return "Estantería " + std::to_string(rnd_.between(1, 80));
        case Fill::Maker:
            return rnd_.pick(Makers);
        case Fill::Model:
            return rnd_.pick(Models);
        case Fill::Entity:
            return std::string(rnd_.pick(EntityForms)) + " " + rnd_.pick(Cities);
        case Fill::Event:
            return std::string(rnd_.pick(EventForms)) + " " + rnd_.pick(Cities);
        case Fill::Venue: {
            std::string s = rnd_.pick(Venues);
            if (rnd_.chance(30)) s += " - Sala " + std::to_string(rnd_.between(1, 4));
            return s;
        }
        case Fill::City:
            return rnd_.pick(Cities);
        case Fill::Country:
            return rnd_.pick(Countries);
        case Fill::Activity:
            return rnd_.pick(Activities);
        case Fill::VenueKind:
            return rnd_.pick(VenueKinds);
        case Fill::BookTitle:
            return std::string(rnd_.pick(BookForms)) + " " + rnd_.pick(Surnames);
        case Fill::PublicationFormat:
            return rnd_.pick(PublicationFormats);
        case Fill::Subject:
            return rnd_.pick(Subjects);
        case Fill::Isbn: {
            std::string s = "978-84-";
            // A hyphen goes in before the fifth and the eighth digit, giving groups of 4, 3 and 2
            // and then one more digit: "978-84-1234-567-89-0". All ten are random; the last is not
            // worked out from the others.
            for (int i = 0; i < 9; ++i) {
                if (i == 4 || i == 7) s += '-';
                s += static_cast<char>('0' + rnd_.below(10));
            }
            return s + "-" + static_cast<char>('0' + rnd_.below(10));
        }
        case Fill::Publisher:
            return rnd_.pick(Publishers);
        case Fill::Station:
            return rnd_.pick(Stations);
        case Fill::Media:
            return rnd_.pick(Media);
        case Fill::Zone:
            return rnd_.chance(50) ? rnd_.pick(Zones) : rnd_.pick(Cities);
        case Fill::Frequency:
            // Seven in ten are FM, from 88.0 to 107.9, and the rest AM in whole kilohertz.
            if (rnd_.chance(70))
                return std::to_string(rnd_.between(88, 107)) + "." + std::to_string(rnd_.below(10)) + " FM";
            return std::to_string(rnd_.between(531, 1602)) + " kHz AM";
        case Fill::SiteTitle:
            return std::string(rnd_.pick(Surnames)) + " " + rnd_.pick(Subjects);
        case Fill::Url:
            // The row number makes the address different in each row, although there are only ten
            // site names.
            return "http://www." + std::string(rnd_.pick(Sites)) + std::to_string(row) + ".org";
        case Fill::EMail:
            return "info@" + std::string(rnd_.pick(Sites)) + std::to_string(row) + ".org";
        // Numbers and movements never get here, because fill() sends them elsewhere.
        default:
            return std::string();
        }
    }

    // Movements of a Work: names each followed by "#", durations in seconds as " 240#", their total and
    // count.
    void fillMovements(const KindPlan& p, RowValues& v) {
        // A Work gets one to six movements of 60 to 900 seconds. Two of 240 and 600 seconds give
        // the times " 240# 600#", the total 840 and the count 2.
        const int n = static_cast<int>(rnd_.between(1, 6));
        std::string names, times;
        std::int64_t total = 0;
        for (int m = 0; m < n; ++m) {
            const std::int64_t seconds = rnd_.between(60, 900);
            names += rnd_.pick(Tempi);
            names += '#';
            times += " " + std::to_string(seconds) + "#";
            total += seconds;
        }
        // The places are looked up by name, since they depend on the table. A column that fillOf
        // marks as Movements must also be named here; otherwise nothing is written to it and it
        // stays as RowValues started, an empty text.
        for (size_t i = 0; i < p.columns.size(); ++i) {
            const QString& name = p.columns[i]->name;
            if (name == QLatin1String("Movimientos"))
                v.setText(i, names);
            else if (name == QLatin1String("TiempoMovimientos"))
                v.setText(i, times);
            else if (name == QLatin1String("TiempoTotal"))
                v.setNumber(i, total);
            else if (name == QLatin1String("NumeroMovimientos"))
                v.setNumber(i, n);
        }
    }

    // Keeps at most `chars` characters.
    static void cutTo(std::string& s, size_t chars) {
        // Counts only bytes that begin a character and stops at the beginning of the first one too
        // many, so no character is split. "León" cut to 3 characters keeps "Leó", which is 4
        // bytes; a text that is short enough is left as it is.
        size_t count = 0, i = 0;
        for (; i < s.size(); ++i) {
            if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
                if (count == chars) break;
                ++count;
            }
        }
        s.resize(i);
    }

    Random rnd_;
    // The Year1 of the row being filled; 0 means none has been drawn yet.
    std::int64_t lifeStart_ = 0;
};

// Puts the generated rows into the database. Its methods print SQLite's message and return false
// on failure; opening, the transaction and removing the failed file are left to main.
class Writer {
  public:
    Writer(sqlite3* db, bool quiet) : db_(db), quiet_(quiet) {}

    // The text may hold several statements separated by semicolons; SQLite runs them in turn and
    // stops at the first that fails.
    bool exec(const char* sql) {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) == SQLITE_OK) return true;
        // The message may be missing, so the pointer is tested before printing. SQLite allocates
        // it, so it goes back through sqlite3_free, which accepts null.
        std::fprintf(stderr, "make_catalogue: %s: %s\n", sql, err ? err : "error");
        sqlite3_free(err);
        return false;
    }

    // On failure the message is printed and the Statement returned holds null; callers must test
    // it before they bind anything.
    Statement prepare(const std::string& sql) {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK)
            std::fprintf(stderr, "make_catalogue: %s: %s\n", sql.c_str(), sqlite3_errmsg(db_));
        return Statement(raw);
    }

    bool step(sqlite3_stmt* st) {
        const int rc = sqlite3_step(st);
        // The reset makes the statement ready for the next row, and it happens on failure too,
        // which is why the result is kept first. It does not clear the bound values, so each
        // caller binds all parameters anew for every row.
        sqlite3_reset(st);
        if (rc == SQLITE_DONE) return true;
        std::fprintf(stderr, "make_catalogue: %s\n", sqlite3_errmsg(db_));
        return false;
    }

    // Fills one table with a single prepared INSERT that is run once for each row. With 0 rows
    // nothing is inserted and the table is reported with 0.
    bool fillKind(const KindDef& k, std::int64_t rows, Generator& gen) {
        const KindPlan plan = planOf(k);
        std::string names, marks;
        for (const ColumnDef* c : plan.columns) {
            // Builds the two lists side by side, as in "Nombre", "Apellidos" and ?, ?. The
            // quotation marks let a column have a name that is also an SQL word.
            names += (names.empty() ? "\"" : ", \"") + c->name.toStdString() + "\"";
            marks += marks.empty() ? "?" : ", ?";
        }
        Statement st =
            prepare("INSERT INTO \"" + k.table.toStdString() + "\" (" + names + ") VALUES (" + marks + ")");
        if (!st) return false;
        // One set of values serves for all rows. The texts bound below point into it, so it must
        // live as long as the statement is being run.
        RowValues v;
        v.resize(plan.columns.size());
        // This number only goes into generated texts such as picture paths; the row's key is given
        // by SQLite.
        for (std::int64_t row = 1; row <= rows; ++row) {
            gen.fill(plan, row, v);
            for (size_t i = 0; i < plan.columns.size(); ++i) {
                // SQLite numbers parameters from 1, the vectors from 0.
                const int p = static_cast<int>(i) + 1;
                // SQLITE_STATIC tells SQLite not to copy the text. That holds because the values
                // change only in the next gen.fill, after step has run and reset the statement.
                if (v.numeric[i])
                    sqlite3_bind_int64(st.get(), p, v.number[i]);
                else
                    sqlite3_bind_text(st.get(), p, v.text[i].data(), static_cast<int>(v.text[i].size()),
                                      SQLITE_STATIC);
            }
            if (!step(st.get())) return false;
        }
        report(k.table.toLatin1().constData(), rows);
        return true;
    }

    // Recordings link to random rows of the kinds filled (their keys run from 1 in a new file);
    // a kind left empty is linked as none.
    bool fillRecordings(std::int64_t rows, const std::map<QString, std::int64_t>& filled, Generator& gen) {
        // A kind that was not chosen, or was given 0 rows, counts 0, and the code below tests for
        // that before it draws a link.
        auto count = [&](const char* table) {
            auto it = filled.find(QString::fromLatin1(table));
            return it == filled.end() ? 0 : it->second;
        };
        const std::int64_t composers = count("Compositor"), works = count("Obra"), formats = count("Soporte");
        const std::int64_t conductors = count("Director"), orchestras = count("Orquesta");
        const std::int64_t performers = count("Interprete");
        // All four statements are prepared before the first row, so a missing table is found
        // before anything is inserted.
        Statement rec =
            prepare("INSERT INTO Grabacion (IdCompositor, IdObra, IdSoporte, Notas) VALUES (?, ?, ?, ?)");
        Statement dir = prepare("INSERT INTO RelacionDirector (IdGrabacion, IdDirector) VALUES (?, ?)");
        Statement orq = prepare("INSERT INTO RelacionOrquesta (IdGrabacion, IdOrquesta) VALUES (?, ?)");
        Statement per = prepare("INSERT INTO RelacionInterprete (IdGrabacion, IdInterprete) VALUES (?, ?)");
        if (!rec || !dir || !orq || !per) return false;
        Random& r = gen.random();
        // Rows written to the relation tables for conductors, orchestras and performers, in that
        // order, for the report at the end.
        std::int64_t links[3] = {0, 0, 0};
        // Inserts `n` links from one Recording to random rows between 1 and `of`. It may be called
        // with `of` 0 only if `n` is 0 too, as between(1, 0) would divide by zero; the counts
        // below make sure of that.
        auto link = [&](sqlite3_stmt* st, std::int64_t recording, std::int64_t of, int n,
                        std::int64_t& written) {
            for (int i = 0; i < n; ++i) {
                sqlite3_bind_int64(st, 1, recording);
                sqlite3_bind_int64(st, 2, r.between(1, of));
                if (!step(st)) return false;
                ++written;
            }
            return true;
        };
        for (std::int64_t row = 1; row <= rows; ++row) {
            const std::string notes = gen.notes();
            // The marks for "none" differ: -1 for the Composer and the Work, 0 for the Format.
            sqlite3_bind_int64(rec.get(), 1, composers ? r.between(1, composers) : -1);
            sqlite3_bind_int64(rec.get(), 2, works ? r.between(1, works) : -1);
            sqlite3_bind_int64(rec.get(), 3, formats ? r.between(1, formats) : 0);
            // The text is not copied here either; `notes` lives until the end of this turn of the
            // loop, after the insert.
            sqlite3_bind_text(rec.get(), 4, notes.data(), static_cast<int>(notes.size()), SQLITE_STATIC);
            if (!step(rec.get())) return false;
            // Must be read before any link is written, because each insert into a relation table
            // replaces the last row id.
            const std::int64_t id = sqlite3_last_insert_rowid(db_);
            // Mostly one conductor and one orchestra, now and then none or two; up to three performers.
            const int nDir = conductors ? (r.chance(75) ? 1 : r.chance(50) ? 0 : 2) : 0;
            // Here the remaining 25 percent are split 70 to 30, so 17.5 percent have no orchestra
            // and 7.5 percent have two.
            const int nOrq = orchestras ? (r.chance(75) ? 1 : r.chance(70) ? 0 : 2) : 0;
            const int nPer = performers ? static_cast<int>(r.between(0, 3)) : 0;
            if (!link(dir.get(), id, conductors, nDir, links[0]) ||
                !link(orq.get(), id, orchestras, nOrq, links[1]) ||
                !link(per.get(), id, performers, nPer, links[2]))
                return false;
        }
        report("Grabacion", rows);
        report("RelacionDirector", links[0]);
        report("RelacionOrquesta", links[1]);
        report("RelacionInterprete", links[2]);
        return true;
    }

  private:
    void report(const char* table, std::int64_t rows) {
        // The cast makes the argument fit %lld on platforms where std::int64_t is a plain long.
        if (!quiet_) std::printf("%-20s %10lld rows\n", table, static_cast<long long>(rows));
    }

    // Borrowed from the Connection in main, which closes it; a Writer must not be used after that.
    sqlite3* db_;
    bool quiet_;
};

// Accepts whole numbers from 0 up. Text that is no number, a negative one or one too big for 64
// bits gives false and leaves *out alone, so a default is not overwritten by a bad value.
bool parseCount(const QString& text, std::int64_t* out) {
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok);
    if (!ok || v < 0) return false;
    *out = v;
    return true;
}

// Returns the exit code so that main can report and leave in one statement. It is 1 for failures;
// wrong usage answered with the help text gives 2.
int fail(const QString& message) {
    std::fprintf(stderr, "make_catalogue: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // The -1 means that --recordings was not given. parseCount refuses negative numbers, so no
    // argument can produce it.
    std::int64_t perKind = 1000, recordings = -1, seed = 1;
    bool replace = false, quiet = false;
    QStringList kindNames;
    // Row counts from --count, by table. An entry for a kind that is not filled has no effect.
    std::map<QString, std::int64_t> counts;
    QString path;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Takes the argument after the option and moves `i` past it, so the loop does not read it
        // again as an option or as the path. It returns false if the option was the last argument.
        auto nextValue = [&](QString* value) {
            if (i + 1 >= args.size()) return false;
            *value = args[++i];
            return true;
        };
        QString value;
        if (a == "--help" || a == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        } else if (a == "--per-kind") {
            if (!nextValue(&value) || !parseCount(value, &perKind)) return fail("--per-kind needs a count");
        } else if (a == "--count") {
            // A missing value gives an empty list and ends in the same message as a malformed one.
            // Exactly one "=" is required, so "Compositor=10=20" is refused.
            const QStringList parts = nextValue(&value) ? value.split('=') : QStringList();
            std::int64_t n = 0;
            const KindDef* k = parts.size() == 2 ? Kinds::byTable(parts[0].trimmed()) : nullptr;
            // The order of the tests matters: parts[1] is read only once `k` is known to be set,
            // and that needs exactly two parts. Grabacion is refused because its number comes from
            // --recordings.
            if (!k || k->isRelation() || k->table == QLatin1String("Grabacion") || !parseCount(parts[1], &n))
                return fail("--count needs a kind and a count, as Compositor=1000");
            // If the same kind is given twice, the later count replaces the earlier one.
            counts[k->table] = n;
        } else if (a == "--recordings") {
            if (!nextValue(&value) || !parseCount(value, &recordings))
                return fail("--recordings needs a count");
        } else if (a == "--seed") {
            if (!nextValue(&value) || !parseCount(value, &seed)) return fail("--seed needs a number");
        } else if (a == "--kinds") {
            if (!nextValue(&value)) return fail("--kinds needs a list of tables");
            // Empty entries are dropped, so a doubled or trailing comma does no harm.
            kindNames = value.split(',', Qt::SkipEmptyParts);
        } else if (a == "--replace") {
            replace = true;
        } else if (a == "--quiet") {
            quiet = true;
        } else if (a.startsWith("-")) {
            std::fputs(Usage, stderr);
            return 2;
        } else if (path.isEmpty()) {
            // The one argument that is not an option. A second one is taken as wrong usage.
            path = a;
        } else {
            std::fputs(Usage, stderr);
            return 2;
        }
    }
    if (path.isEmpty()) {
        std::fputs(Usage, stderr);
        return 2;
    }

    // The kinds to fill, in the order of the data controls.
    std::vector<const KindDef*> chosen;
    // Grabacion is not put in the list of chosen kinds: it is filled separately, after the others,
    // because its rows point at theirs.
    bool recordingsChosen = false;
    if (kindNames.isEmpty()) {
        for (const KindDef& k : Kinds::kinds())
            if (k.table != QLatin1String("Grabacion")) chosen.push_back(&k);
    } else {
        for (const QString& name : kindNames) {
            // Spaces round a name are ignored. Relation tables are refused, since only
            // fillRecordings writes to them.
            const KindDef* k = Kinds::byTable(name.trimmed());
            if (!k || k->isRelation()) return fail(QStringLiteral("no kind \"%1\" (see --help)").arg(name));
            if (k->table == QLatin1String("Grabacion"))
                recordingsChosen = true;
            else if (std::find(chosen.begin(), chosen.end(), k) == chosen.end())
                chosen.push_back(k);
        }
    }
    // An explicit --recordings wins, even with 0. Otherwise naming Grabacion asks for the general
    // count: --kinds Compositor,Grabacion --per-kind 50 gives 50 Recordings.
    if (recordings < 0) recordings = recordingsChosen ? perKind : 0;

    // Checked before any work is done, so a long run does not end in a refusal.
    if (QFileInfo::exists(path) && !replace)
        return fail(QStringLiteral("%1 already exists (see --replace)").arg(path));
    // Written beside the target and renamed at the end: no half-written catalogue under the real name.
    const QString part = path + QStringLiteral(".part");
    // An interrupted run may have left its unfinished file here, and the new one has to start
    // empty because the links count on keys from 1.
    QFile::remove(part);
    // An empty string means success; otherwise it is the message to show.
    QString error = Schema::createEmptyDatabase(part);
    if (!error.isEmpty()) return fail(error);

    const auto t0 = std::chrono::steady_clock::now();
    bool ok = true;
    {
        // The block ends the life of the connection, and with it the hold on the file, before the
        // code below renames or deletes it.
        sqlite3* raw = nullptr;
        Connection db;
        // Opened without the flag to create, so a file that is not there is an error and not a new
        // database without tables.
        if (sqlite3_open_v2(part.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            // SQLite usually hands back a handle even when opening fails, and it has to be closed
            // as well; giving it to the Connection sees to that.
            db.reset(raw);
            QFile::remove(part);
            return fail(QStringLiteral("cannot open %1").arg(part));
        }
        db.reset(raw);
        // The settings are made before BEGIN, since SQLite does not change the synchronous level
        // inside a transaction. A negative cache size is in KiB, so this one is 256 MiB. One
        // transaction spans all rows, which saves a commit for each insert. Without a journal
        // there is no rollback, so after an error the file can only be thrown away.
        Writer w(db.get(), quiet);
        // A new file that is renamed only when complete needs no journal; the link indexes want a big cache.
        ok = w.exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-262144;") &&
             w.exec("BEGIN");
        // One generator serves all kinds in turn, so the order of the kinds and their row counts
        // affect the records of the kinds that follow.
        Generator gen(static_cast<std::uint64_t>(seed));
        std::map<QString, std::int64_t> filled;
        for (const KindDef* k : chosen) {
            if (!ok) break;
            // The kind's own --count goes before --per-kind, even when it is 0.
            const auto count = counts.find(k->table);
            const std::int64_t rows = count == counts.end() ? perKind : count->second;
            ok = w.fillKind(*k, rows, gen);
            // Remembered for fillRecordings, which takes the row count as the highest key it may
            // link to.
            filled[k->table] = rows;
        }
        // Comes after all the kinds, because the links need rows to point at.
        if (ok && recordings > 0) ok = w.fillRecordings(recordings, filled, gen);
        ok = ok && w.exec("COMMIT");
        // Closed by hand and not left to the destructor, so that an error on closing counts as a
        // failure and the file does not get its real name.
        if (ok && db.close() != SQLITE_OK) ok = false;
    }
    if (!ok) {
        QFile::remove(part);
        return fail(QStringLiteral("%1 was not written").arg(path));
    }
    // QFile::rename does not overwrite, so the old catalogue has to go first. That happens only
    // now, when the new one is complete; a run that fails earlier leaves the old file untouched.
    if (replace) QFile::remove(path);
    if (!QFile::rename(part, path)) {
        QFile::remove(part);
        return fail(QStringLiteral("cannot rename %1 to %2").arg(part, path));
    }
    // The clock started after the empty database was made, so the time covers the rows, the commit
    // and the rename.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!quiet)
        std::printf("%s: %.1f MB in %.1f s\n", qPrintable(path),
                    static_cast<double>(QFileInfo(path).size()) / 1e6, seconds);
    return 0;
}
