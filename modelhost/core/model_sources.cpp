/*
 * Keeps the sources in one constant table and picks a model's source by asking each row in turn;
 * the model-file row comes last and recognises any text.
 */
#include "modelhost/core/model_sources.h"

#include "modelhost/mariadb/mariadb_connection.h"
#include "modelhost/mariadb/mariadb_loader.h"
#include "modelhost/postgres/pg_connection.h"
#include "modelhost/postgres/pg_loader.h"

namespace modelhost {

namespace {

bool AnyFile(const std::string&) { return true; }
std::string AsWritten(const std::string& model) { return model; }

constexpr ModelSource kSources[] = {
    {"PostgreSQL", true, IsPostgresTarget, pg::Displayed, LoadPostgresDatabase},
    {"MariaDB/MySQL", true, IsMariadbTarget, mariadb::Displayed, LoadMariadbDatabase},
    {"model file", false, AnyFile, AsWritten, LoadModelFile},
};

}  // namespace

std::span<const ModelSource> ModelSources() { return kSources; }

const ModelSource& SourceOf(const std::string& model) {
  for (const ModelSource& source : kSources)
    if (source.recognises(model)) return source;
  // Reached only when no row recognises the model, so model files are the fallback.
  return kSources[std::size(kSources) - 1];
}

}  // namespace modelhost
