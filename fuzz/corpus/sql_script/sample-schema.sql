-- Skerry Sound Ferries: bookings, sailings, crew and cargo of a small regional ferry operator
-- serving the islands of the sound and two mainland harbours.
--
-- Load it with `quillet model show examples/sample-schema.sql`, or make a database of it with
-- `sqlite3 ferries.db < examples/sample-schema.sql`.

PRAGMA foreign_keys = ON;

-- =========================================================================================
-- Places and ships
-- =========================================================================================

-- A harbour the company calls at, on an island or on the mainland.
CREATE TABLE port (
  code        TEXT PRIMARY KEY,          -- Five-letter location code, e.g. 'SKHAV'.
  name        TEXT NOT NULL,             -- Name as printed on tickets.
  local_name  TEXT,                      -- Name in the local language, when it differs.
  island      TEXT,                      -- Island, or NULL for a mainland harbour.
  latitude    REAL NOT NULL CHECK (latitude BETWEEN -90 AND 90),
  longitude   REAL NOT NULL CHECK (longitude BETWEEN -180 AND 180),
  timezone    TEXT NOT NULL DEFAULT 'Europe/Oslo'
) WITHOUT ROWID;

-- A berth of a port. Larger ports have several; each has its own length limit.
CREATE TABLE berth (
  port_code   TEXT NOT NULL REFERENCES port (code) ON UPDATE CASCADE,
  berth_no    INTEGER NOT NULL,          -- Numbered from 1 within the port.
  max_length_m REAL NOT NULL,            -- Longest hull that fits, in metres.
  has_ramp    INTEGER NOT NULL DEFAULT 1,  /* 1 when vehicles can drive on and off here */
  PRIMARY KEY (port_code, berth_no)
);

CREATE TABLE vessel_class ( -- A design that several vessels are built to.
  code            TEXT PRIMARY KEY,
  description     TEXT NOT NULL,
  passenger_limit INTEGER NOT NULL,      -- Certified maximum, crew excluded.
  lane_metres     REAL NOT NULL DEFAULT 0  -- Vehicle deck capacity in lane metres.
);

/*
 * A ship of the fleet. Retired ships stay in the table so that old sailings keep
 * their vessel; they get a retirement date instead.
 */
CREATE TABLE vessel (
  id            INTEGER PRIMARY KEY AUTOINCREMENT,
  name          TEXT NOT NULL COLLATE NOCASE,
  imo_number    TEXT UNIQUE,             -- IMO ship identification number.
  class_code    TEXT NOT NULL REFERENCES vessel_class (code),
  built_year    INTEGER,
  -- Date the ship left service; NULL while it sails.
  retired_on    TEXT
);

-- Only one ship in service may carry a given name.
CREATE UNIQUE INDEX vessel_active_name ON vessel (name) WHERE retired_on IS NULL;

-- =========================================================================================
-- Timetable
-- =========================================================================================

-- A crossing between two ports, in one direction.
CREATE TABLE route (
  id               INTEGER PRIMARY KEY,
  origin_code      TEXT NOT NULL REFERENCES port (code),
  destination_code TEXT NOT NULL REFERENCES port (code),
  distance_nm      REAL NOT NULL,        -- Distance in nautical miles.
  description      TEXT,                 -- Shown on the timetable page.
  CHECK (origin_code <> destination_code)
);

CREATE INDEX route_by_ports ON route (origin_code, destination_code);

-- One departure of a vessel on a route.
CREATE TABLE sailing (
  id            INTEGER PRIMARY KEY,
  route_id      INTEGER NOT NULL REFERENCES route (id),
  vessel_id     INTEGER NOT NULL REFERENCES vessel (id),
  departs_at    TEXT NOT NULL,           -- Local time of departure, ISO 8601.
  arrives_at    TEXT NOT NULL,           -- Local time of arrival, ISO 8601.
  status        TEXT NOT NULL DEFAULT 'scheduled'
                CHECK (status IN ('scheduled', 'boarding', 'departed', 'arrived', 'cancelled')),
  duration_min  INTEGER GENERATED ALWAYS AS
                  ((julianday(arrives_at) - julianday(departs_at)) * 1440) VIRTUAL  -- Planned crossing time.
);

CREATE INDEX sailing_departures ON sailing (departs_at, route_id);
CREATE INDEX sailing_open ON sailing (vessel_id, departs_at DESC) WHERE status <> 'cancelled';

-- Searchable texts of the routes for the booking site.
CREATE VIRTUAL TABLE route_search USING fts5(
  title,      -- "Origin – Destination" as shown to customers.
  body        -- Timetable notes and accessibility information.
);

-- =========================================================================================
-- Crew
-- =========================================================================================

CREATE TABLE crew_member ( -- Everyone who works on board, permanent or seasonal.
  id           INTEGER PRIMARY KEY,
  given_name   TEXT NOT NULL,
  family_name  TEXT NOT NULL,
  full_name    TEXT GENERATED ALWAYS AS (given_name || ' ' || family_name) STORED,
  rank         TEXT NOT NULL,            -- Master, Chief Officer, Deckhand, Steward …
  certificate_expires TEXT               /* STCW certificate expiry date */
);

CREATE INDEX crew_by_family_name ON crew_member (lower(family_name), given_name);

-- Who works on which sailing, and as what.
CREATE TABLE crew_assignment (
  sailing_id     INTEGER NOT NULL REFERENCES sailing (id) ON DELETE CASCADE,
  crew_member_id INTEGER NOT NULL REFERENCES crew_member (id),
  role           TEXT NOT NULL,          -- Role on this sailing; may differ from the rank.
  PRIMARY KEY (sailing_id, crew_member_id)
) WITHOUT ROWID;

-- =========================================================================================
-- Customers and bookings
-- =========================================================================================

CREATE TABLE customer (
  id            INTEGER PRIMARY KEY,
  email         TEXT NOT NULL UNIQUE COLLATE NOCASE,  -- Login and address for tickets.
  given_name    TEXT NOT NULL,
  family_name   TEXT NOT NULL,
  country       TEXT NOT NULL DEFAULT 'NO',           -- ISO 3166 country code.
  islander      INTEGER NOT NULL DEFAULT 0  -- 1 for registered island residents (reduced fares).
);

-- A reservation made by a customer: passengers and vehicles on one or more sailings.
CREATE TABLE booking (
  id            INTEGER PRIMARY KEY,
  reference     TEXT NOT NULL UNIQUE,    -- Six characters printed on the ticket.
  customer_id   INTEGER NOT NULL REFERENCES customer (id) ON DELETE RESTRICT,
  created_at    TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
  status        TEXT NOT NULL DEFAULT 'held'  -- held, confirmed, cancelled
);

CREATE INDEX booking_by_customer ON booking (customer_id, created_at DESC);

CREATE TABLE booking_sailing ( -- The sailings a booking covers (outward and return).
  booking_id  INTEGER NOT NULL REFERENCES booking (id) ON DELETE CASCADE,
  sailing_id  INTEGER NOT NULL REFERENCES sailing (id) ON DELETE RESTRICT,
  leg         INTEGER NOT NULL DEFAULT 1,  -- 1 outward, 2 return.
  PRIMARY KEY (booking_id, leg)
);

-- A person travelling on a booking.
CREATE TABLE booking_passenger (
  booking_id  INTEGER NOT NULL REFERENCES booking (id) ON DELETE CASCADE ON UPDATE CASCADE,
  seq         INTEGER NOT NULL,          -- Position on the booking, from 1.
  full_name   TEXT NOT NULL,
  category    TEXT NOT NULL DEFAULT 'adult' CHECK (category IN ('adult', 'child', 'infant', 'senior')),
  PRIMARY KEY (booking_id, seq)
);

CREATE TABLE vehicle_type (
  code         TEXT PRIMARY KEY,         -- CAR, VAN, MC, BUS, TRL …
  description  TEXT NOT NULL,
  max_length_m REAL                      -- Longest vehicle of the type; NULL when any length.
);

-- A vehicle on a booking; priced by type and length.
CREATE TABLE booking_vehicle (
  booking_id    INTEGER NOT NULL REFERENCES booking (id) ON DELETE CASCADE,
  registration  TEXT NOT NULL COLLATE NOCASE,
  vehicle_type  TEXT NOT NULL REFERENCES vehicle_type,  -- refers to the type's key
  length_m      REAL NOT NULL,
  PRIMARY KEY (booking_id, registration)
);

-- =========================================================================================
-- Fares and payments
-- =========================================================================================

CREATE TABLE fare_class (
  code    TEXT PRIMARY KEY,              -- STD, ISL (islander), FLX (flexible)
  name    TEXT NOT NULL
);

-- The price of one passenger or vehicle on a route, by class and season.
CREATE TABLE fare (
  route_id     INTEGER NOT NULL REFERENCES route (id),
  fare_class   TEXT NOT NULL REFERENCES fare_class (code),
  season       TEXT NOT NULL CHECK (season IN ('low', 'high')),
  amount_cents INTEGER NOT NULL CHECK (amount_cents >= 0),
  PRIMARY KEY (route_id, fare_class, season)
) STRICT;

CREATE TABLE payment (
  id            INTEGER PRIMARY KEY,
  booking_id    INTEGER NOT NULL REFERENCES booking (id),
  amount_cents  INTEGER NOT NULL,
  currency      TEXT NOT NULL DEFAULT 'NOK',
  method        TEXT NOT NULL,           /* card, invoice, voucher */
  paid_at       TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP
);

-- Money paid back, for a cancellation or a late sailing.
CREATE TABLE refund (
  id          INTEGER PRIMARY KEY,
  payment_id  INTEGER NOT NULL REFERENCES payment (id) ON DELETE CASCADE,
  amount_cents INTEGER NOT NULL,
  reason      TEXT
);

-- =========================================================================================
-- Cargo and on-board sales
-- =========================================================================================

-- Freight carried on a sailing, one line per consignment.
CREATE TABLE cargo_manifest (
  sailing_id   INTEGER NOT NULL REFERENCES sailing (id),
  line_no      INTEGER NOT NULL,
  description  TEXT NOT NULL,
  weight_kg    REAL NOT NULL,
  hazardous    INTEGER NOT NULL DEFAULT 0,  -- 1 for dangerous goods (IMDG code on the paperwork).
  PRIMARY KEY (sailing_id, line_no)
);

-- Café menu of the larger ships, with the texts for the visitors the company sees most.
CREATE TABLE "café_menu" (
  item        TEXT PRIMARY KEY,          -- Short code on the till, e.g. 'KAFFE'.
  "prix_été"  INTEGER NOT NULL,          -- Summer price in øre (the café's own spreadsheet column).
  "описание"  TEXT,                      -- Описание для русскоязычных гостей.
  "περιγραφή" TEXT                       -- Περιγραφή για Έλληνες επισκέπτες.
);

-- Log of booking changes, written by a trigger.
CREATE TABLE booking_audit (
  id          INTEGER PRIMARY KEY,
  booking_id  INTEGER NOT NULL,
  old_status  TEXT,
  new_status  TEXT,
  changed_at  TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP
);

-- =========================================================================================
-- Views
-- =========================================================================================

-- Sailings with the names of their ports and vessel, for the timetable.
CREATE VIEW sailing_detail AS
SELECT s.id AS sailing_id,
       o.name AS origin,
       d.name AS destination,
       v.name AS vessel,
       s.departs_at,
       s.arrives_at,
       s.duration_min,
       s.status
FROM sailing s
JOIN route r ON r.id = s.route_id
JOIN port o ON o.code = r.origin_code
JOIN port d ON d.code = r.destination_code
JOIN vessel v ON v.id = s.vessel_id;

-- Today's departures that still take passengers (a view over sailing_detail).
CREATE VIEW departures_today AS
SELECT origin, destination, vessel, departs_at, status
FROM sailing_detail
WHERE date(departs_at) = date('now') AND status IN ('scheduled', 'boarding');

-- What each booking has paid, less refunds.
CREATE VIEW booking_balance AS
SELECT b.reference,
       coalesce(sum(p.amount_cents), 0)
         - coalesce((SELECT sum(f.amount_cents) FROM refund f JOIN payment q ON q.id = f.payment_id
                     WHERE q.booking_id = b.id), 0) AS paid_cents
FROM booking b
LEFT JOIN payment p ON p.booking_id = b.id
GROUP BY b.id;

-- =========================================================================================
-- Triggers
-- =========================================================================================

-- Keeps a history of every status change of a booking.
CREATE TRIGGER booking_status_audit AFTER UPDATE OF status ON booking
BEGIN
  INSERT INTO booking_audit (booking_id, old_status, new_status)
  VALUES (old.id, old.status, new.status);
END;

-- Refuses passengers beyond the class limit of the vessel on the outward sailing.
CREATE TRIGGER booking_passenger_limit BEFORE INSERT ON booking_passenger
WHEN (SELECT count(*) FROM booking_passenger bp
        JOIN booking_sailing bs ON bs.booking_id = bp.booking_id
       WHERE bs.sailing_id = (SELECT sailing_id FROM booking_sailing
                               WHERE booking_id = new.booking_id AND leg = 1))
     >= (SELECT c.passenger_limit FROM booking_sailing bs
           JOIN sailing s ON s.id = bs.sailing_id
           JOIN vessel v ON v.id = s.vessel_id
           JOIN vessel_class c ON c.code = v.class_code
          WHERE bs.booking_id = new.booking_id AND bs.leg = 1)
BEGIN
  SELECT raise(ABORT, 'the sailing is full');
END;

-- Lets the timetable page cancel a departure through the view.
CREATE TRIGGER sailing_detail_cancel INSTEAD OF UPDATE OF status ON sailing_detail
BEGIN
  UPDATE sailing SET status = new.status WHERE id = old.sailing_id;
END;
