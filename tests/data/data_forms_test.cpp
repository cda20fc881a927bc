#include "support/fixture.h"

namespace {

class DataFormsTest : public ContextTest {};

TEST_F(DataFormsTest, MessageTableTexts) {
    const FormBasesDatos& f = ctx->formBasesDatos;
    EXPECT_EQ(f.MensaIntroducirIDentificador, "IDENTIFIER must be Introduced.");
    EXPECT_EQ(f.MensaProducidoError, "Has occurred Error: ");
    EXPECT_EQ(f.MensaGrabadoBien, "Record SAVED correctly.");
    EXPECT_EQ(f.MensaSeleccionActual, "The 'Current Selection' of:");
    EXPECT_EQ(f.MensaNoMuestra, "DOES NOT SHOW ALL of the Records and should be closed to continue.");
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
    EXPECT_EQ(f.EtiFormatoImagen, "Images (*.jpg, *.gif, *.bmp)|*.jpg;*.gif;*.bmp|All files (*.*)|*.*");
}

TEST_F(DataFormsTest, LoadCountsEveryKindAndStartsItsState) {
    sql("INSERT INTO Compositor (Apellidos) VALUES ('a'), ('b'), ('c')");
    sql("INSERT INTO Publicacion (Titulo) VALUES ('t')");
    ctx->formBasesDatos.state("Compositor").ContNew = 5;  // a previous run's values do not survive
    openContext();
    for (const KindDef& k : Kinds::kinds()) {
        SCOPED_TRACE(k.table.toStdString());
        const KindState& s = ctx->dataForm(k.group).state(k.dataIndex);
        const int expected = k.table == "Compositor" ? 3 : k.table == "Publicacion" ? 1 : 0;
        EXPECT_EQ(s.Cont, expected);
        EXPECT_EQ(s.ContSel, expected);
        EXPECT_EQ(s.Posicion, 1);
        EXPECT_EQ(s.ContEli + s.ContNew + s.ContFil, 0);
        EXPECT_EQ(s.MemoSelNT, 2);
        EXPECT_EQ(s.MemoSelLista, "#");
        EXPECT_EQ(s.MemoSelCampoOrden, -1);
        EXPECT_EQ(s.MemoSelCriterioOrden, -1);
        EXPECT_EQ(s.MemoLisPosicion, 1);
        EXPECT_EQ(s.MemoLisPosicion2, 1);
        EXPECT_FALSE(s.MemoRedAmp);
        for (const QString& name : k.pending())
            EXPECT_EQ(s.Memo(name), "");
        DataControl& d = ctx->dataForm(k.group).Data(k.dataIndex);
        EXPECT_EQ(d.RecordCount(), expected);
        EXPECT_EQ(d.AbsolutePosition(), expected ? 0 : -1);  // on the first row, or none
        EXPECT_EQ(d.RecordSource(), k.table);
        EXPECT_TRUE(d.DatabaseName().endsWith("DataVQ.mdb"));
    }
    EXPECT_EQ(ctx->formBasesDatos.boundText("BDReg1ComApe"), "a");
    EXPECT_FALSE(ctx->module1.ErrorBaseDatos);
    EXPECT_FALSE(ctx->module1.SolapasRetenidas);
}

TEST_F(DataFormsTest, PendingInputNamesFollowTheKinds) {
    EXPECT_NO_THROW(ctx->formBasesDatos.state("Obra").Memo("MemoObraNmeroCatalogo"));
    EXPECT_NO_THROW(ctx->formBasesDatos.state("Interprete").Memo("MemoIntInstrumento"));
    EXPECT_NO_THROW(ctx->formBasesDatos2.state("Internet").Memo("MemoIntUrl"));
    EXPECT_THROW(ctx->formBasesDatos.state("Compositor").Memo("MemoCompTitulo"), std::out_of_range);
    EXPECT_EQ(ctx->formBasesDatos.frameCaption(4), "Orchestra");
    EXPECT_EQ(ctx->formBasesDatos.frameCaption(10), "Registros 1 | Relacion Interprete");
    EXPECT_EQ(ctx->formBasesDatos2.frameCaption(7), "Internet");
}

TEST_F(DataFormsTest, LinkSetsStartEmpty) {
    const Module1& m = ctx->module1;
    for (const LinkSet* set : {&m.EnlacesAnadir, &m.EnlacesMostrar}) {
        EXPECT_EQ(set->IdCompositor, -1);
        EXPECT_EQ(set->IdObra, -1);
        EXPECT_EQ(set->IdSoporte, -1);
        for (const LinkSlot& s : set->GrupoOrquesta) EXPECT_EQ(s.id, " -1");
        for (const LinkSlot& s : set->GrupoDirector) EXPECT_EQ(s.id, "-1");
        for (const LinkSlot& s : set->GrupoInterprete) EXPECT_EQ(s.id, "-1");
        EXPECT_EQ(linkListLength(set->GrupoOrquesta), 0);
        EXPECT_EQ(linkListLength(set->GrupoInterprete), 0);
    }
}

TEST(LinkLists, EndAtTheFirstIdOfZeroOrLess) {
    std::array<LinkSlot, 11> list;
    for (auto& s : list) s.id = "-1";
    EXPECT_EQ(linkListLength(list), 0);
    for (int i = 0; i < 10; ++i) list[i].id = QString::number(i + 1);
    EXPECT_EQ(linkListLength(list), 10);  // slot 10 is the end marker
    list[3].id = "-2";
    EXPECT_EQ(linkListLength(list), 3);
    list[0].id = " -1";
    EXPECT_EQ(linkListLength(list), 0);
}

} // namespace
