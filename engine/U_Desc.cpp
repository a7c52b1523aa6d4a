/*
 * Splits a qualified name into schema and table parts, and reads a table's column names from an
 * empty result.
 */
#include "U_Desc.h"

#include "CP932Loss.h"
#include "DataSet.h"
#include "I_ScriptHost.h"
#include "OdbcQuery.h"

std::string TDesc::GetSchemaName(const std::string& Name) {
    const size_t dot = Name.find('.');  // '.' is never a trail byte
    return dot == std::string::npos ? std::string() : Name.substr(0, dot);
}

std::string TDesc::GetTableName(const std::string& Name) {
    // For "S.T" this gives "T"; for ".T" the schema part is empty, so ".T" comes back whole.
    if (GetSchemaName(Name).empty()) return Name;
    return Name.substr(Name.find('.') + 1);
}

void TDesc::GetFields(const std::string& Name, TDescTableItem& Table) {
    Table.Clear();
    Table.SetName(Name);
    if (Table.Name.empty() || !Host->OnExecuteSQL) return;
    std::unique_ptr<TDataSet> dataSet;
    std::string msg;
    // 1 = 2 is never true, so the result has no rows but still carries the column labels; Name
    // goes into the SQL as it is.
    Host->OnExecuteSQL(Host, "SELECT * FROM " + Name + " WHERE 1 = 2", TSQLKind::Query, dataSet, msg);
    if (!dataSet) return;
    for (int i = 0; i < dataSet->FieldCount(); ++i)
        Table.Add(std::make_unique<TDescFieldItem>(dataSet->Fields(i).FieldName()));
    // A query of no rows loses only what its labels lost.
    if (const auto* query = dynamic_cast<const TOdbcQuery*>(dataSet.get()); query && query->LossyText())
        Table.LossLine = cp932::LossLine("列名", query->TextLoss());
}
