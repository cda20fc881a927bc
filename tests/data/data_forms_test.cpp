/*
 * Checks what the data layer holds once a catalogue is loaded: the fixed message texts, the state
 * and record set of each kind, and the lookups by name and by frame number. The per-kind test runs
 * once for every entry of the kinds table and reaches its form through the kind's group and its
 * control through dataIndex. Rows must be inserted before openData, because the counts it checks
 * are those taken at loading.
 */
#include "support/data_fixture.h"
#include "support/kind_params.h"

namespace {

class DataFormsTest : public DataTest {};

TEST_F(DataFormsTest, MessageTableTexts) {
    const FormBasesDatos& f = data->formBasesDatos;
    EXPECT_EQ(f.MensaIntroducirIDentificador, "IDENTIFIER must be Introduced.");
    // The trailing blank belongs to the text; the comparison is exact and fails without it.
    EXPECT_EQ(f.MensaProducidoError, "Has occurred Error: ");
    EXPECT_EQ(f.MensaGrabadoBien, "Record SAVED correctly.");
    EXPECT_EQ(f.MensaSeleccionActual, "The 'Current Selection' of:");
    EXPECT_EQ(f.MensaNoMuestra, "DOES NOT SHOW ALL of the Records and should be closed to continue.");
    // Lines are separated by a lone carriage return, so splitting gives five parts, two of them
    // empty. With CR LF the later parts would begin with a line feed, which the check below also
    // rules out.
    EXPECT_EQ(f.MensaEliRegPosibleGrabacion.split('\r'),
              QStringList({"ATTENTION:", "", "This record will be also removed from 'Recording'.", "",
                           "Would you like to continue?"}));
    EXPECT_FALSE(f.MensaEliRegPosibleGrabacion.contains('\n'));
    EXPECT_EQ(f.MensaNoElegidoReg, "A record has been not chosen.");
    EXPECT_EQ(f.MensaMax20Filtros, "20 Filters Maximum.");
    EXPECT_EQ(f.MensaMax150Movimientos, "150 Movements Maximum.");
    EXPECT_EQ(f.MensaMax10OrqGrpCor, "10 Orchestras-Ensembles-Choirs Maximum.");
    EXPECT_EQ(f.MensaMax10Directores, "10 Conductors Maximum.");
    EXPECT_EQ(f.MensaMax100Interpretes, "100 Performers Maximum.");
    EXPECT_EQ(f.MensaError3360, "Too Complex.");
    EXPECT_EQ(f.EtiAmpliar, "Extend");
    EXPECT_EQ(f.EtiReducir, "Reduce");
    EXPECT_EQ(f.EtiIdentificador, "Identifier");
    EXPECT_EQ(f.EtiNumero, "No.");
    EXPECT_EQ(f.EtiEn, "in");
    EXPECT_EQ(f.EtiInsertarImagen, "Insert Image");
    EXPECT_EQ(f.EtiAnadir, "Add");
    EXPECT_EQ(f.EtiModificar, "Modify");
    // Pairs of label and patterns, separated by bars; semicolons separate the patterns within a
    // pair.
    EXPECT_EQ(f.EtiFormatoImagen, "Images (*.jpg, *.gif, *.bmp)|*.jpg;*.gif;*.bmp|All files (*.*)|*.*");
}

class DataFormsKindTest : public DataFormsTest, public ::testing::WithParamInterface<const KindDef*> {};
// The parameters are pointers into the kinds list, so that list must outlive the test run.
INSTANTIATE_TEST_SUITE_P(Kinds, DataFormsKindTest, ::testing::ValuesIn(pointersTo(Kinds::kinds())),
                         KindName());

TEST_P(DataFormsKindTest, LoadCountsTheKindAndStartsItsState) {
    sql("INSERT INTO Compositor (Apellidos) VALUES ('a'), ('b'), ('c')");
    sql("INSERT INTO Publicacion (Titulo) VALUES ('t')");
    data->formBasesDatos.state("Compositor").ContNew = 5; // a previous run's values do not survive
    openData();
    const KindDef& k = *GetParam();
    const KindState& s = data->dataForm(k.group).state(k.dataIndex);
    // Only two tables get rows here, 3 and 1; for any other kind the test relies on a catalogue
    // that starts empty.
    const int expected = k.table == "Compositor" ? 3 : k.table == "Publicacion" ? 1 : 0;
    EXPECT_EQ(s.Cont, expected);
    EXPECT_EQ(s.ContSel, expected);
    // Stays 1 even for a kind with no rows, whereas AbsolutePosition below is then -1.
    EXPECT_EQ(s.Posicion, 1);
    // Had the 5 set above survived, Compositor's sum would be 5.
    EXPECT_EQ(s.ContEli + s.ContNew + s.ContFil, 0);
    EXPECT_EQ(s.MemoSelNT, 2);
    EXPECT_EQ(s.MemoSelLista, "#");
    EXPECT_EQ(s.MemoSelCampoOrden, -1);
    EXPECT_EQ(s.MemoSelCriterioOrden, -1);
    EXPECT_EQ(s.MemoLisPosicion, 1);
    EXPECT_EQ(s.MemoLisPosicion2, 1);
    EXPECT_FALSE(s.MemoRedAmp);
    // Memo throws for a name the kind lacks, so this also proves each pending name is registered.
    for (const QString& name : k.pending())
        EXPECT_EQ(s.Memo(name), "");
    DataControl& d = data->dataForm(k.group).Data(k.dataIndex);
    EXPECT_EQ(d.RecordCount(), expected);
    EXPECT_EQ(d.AbsolutePosition(), expected ? 0 : -1); // on the first row, or none
    EXPECT_EQ(d.RecordSource(), k.table);
    EXPECT_TRUE(d.DatabaseName().endsWith("DataVQ.mdb"));
    // Reads the composers' form whatever the kind under test: its control stands on the first row
    // inserted.
    EXPECT_EQ(data->formBasesDatos.boundText("BDReg1ComApe"), "a");
}

TEST_F(DataFormsTest, PendingInputNamesFollowTheKinds) {
    EXPECT_NO_THROW(data->formBasesDatos.state("Obra").Memo("MemoObraNmeroCatalogo"));
    EXPECT_NO_THROW(data->formBasesDatos.state("Interprete").Memo("MemoIntInstrumento"));
    EXPECT_NO_THROW(data->formBasesDatos2.state("Internet").Memo("MemoIntUrl"));
    // A name outside the kind's own throws instead of giving an empty text.
    EXPECT_THROW(data->formBasesDatos.state("Compositor").Memo("MemoCompTitulo"), std::out_of_range);
    EXPECT_EQ(data->formBasesDatos.frameCaption(4), "Orchestra");
    EXPECT_EQ(data->formBasesDatos.frameCaption(10), "Registros 1 | Relacion Interprete");
    EXPECT_EQ(data->formBasesDatos2.frameCaption(7), "Internet");
}

} // namespace
