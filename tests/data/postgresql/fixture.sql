-- The fixture database of the PostgreSQL model tests: every kind of object the model reads, with
-- comments, awkward and Unicode names, two schemas and a partitioned table.
CREATE TYPE public.mood AS ENUM ('sad', 'ok', 'happy');
COMMENT ON TYPE public.mood IS 'How a customer feels';
CREATE DOMAIN public.positive_amount AS numeric(10, 2) NOT NULL DEFAULT 0
  CONSTRAINT amount_positive CHECK (VALUE >= 0);
COMMENT ON DOMAIN public.positive_amount IS 'An amount of money, never negative';
COMMENT ON CONSTRAINT amount_positive ON DOMAIN public.positive_amount IS 'No refunds here';

CREATE TABLE public.customer (
  id integer GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  name text NOT NULL COLLATE "C",
  email varchar(200) UNIQUE,
  feeling public.mood DEFAULT 'ok',
  name_length integer GENERATED ALWAYS AS (length(name)) STORED,
  CONSTRAINT name_not_blank CHECK (name <> '')
);
COMMENT ON TABLE public.customer IS 'People who buy things';
COMMENT ON COLUMN public.customer.email IS 'Where the receipts go';
COMMENT ON CONSTRAINT name_not_blank ON public.customer IS 'A name is required';

CREATE SEQUENCE public.order_number AS bigint START 1000 INCREMENT 10 CACHE 5 CYCLE;
COMMENT ON SEQUENCE public.order_number IS 'Numbers printed on orders';

CREATE TABLE public."Order ""Items"", ünïcødé" (
  "order no" bigint DEFAULT nextval('public.order_number') NOT NULL,
  line smallint NOT NULL,
  customer_id integer REFERENCES public.customer (id) ON DELETE CASCADE ON UPDATE SET NULL,
  amount public.positive_amount,
  PRIMARY KEY ("order no", line) DEFERRABLE INITIALLY DEFERRED
);
ALTER SEQUENCE public.order_number OWNED BY public."Order ""Items"", ünïcødé"."order no";
COMMENT ON TABLE public."Order ""Items"", ünïcødé" IS E'Lines of an order,\nwith <markup> & "quotes"';
CREATE INDEX big_amounts ON public."Order ""Items"", ünïcødé" USING btree (amount DESC, lower(line::text))
  INCLUDE (customer_id) WHERE amount > 100;
COMMENT ON INDEX public.big_amounts IS 'For the large-order report';

CREATE FUNCTION public.touch() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN RETURN NEW; END$$;
COMMENT ON FUNCTION public.touch() IS 'Does nothing, politely';
CREATE TRIGGER touch_customer BEFORE INSERT OR UPDATE OF name, email ON public.customer
  FOR EACH ROW EXECUTE FUNCTION public.touch();
COMMENT ON TRIGGER touch_customer ON public.customer IS 'Keeps rows fresh';
CREATE FUNCTION public.add(a integer, b integer DEFAULT 1) RETURNS integer
  LANGUAGE sql IMMUTABLE STRICT AS 'SELECT a + b';
CREATE PROCEDURE public.reset_orders(IN keep integer) LANGUAGE sql AS 'SELECT keep';
COMMENT ON PROCEDURE public.reset_orders(integer) IS 'Starts afresh';

CREATE VIEW public.big_customers AS SELECT c.id, c.name FROM public.customer c WHERE c.id > 10;
COMMENT ON VIEW public.big_customers IS 'Customers worth a call';
COMMENT ON COLUMN public.big_customers.name IS 'As on the card';
CREATE MATERIALIZED VIEW public.order_totals AS
  SELECT customer_id, sum(amount) AS total FROM public."Order ""Items"", ünïcødé" GROUP BY customer_id WITH NO DATA;
CREATE UNIQUE INDEX order_totals_customer ON public.order_totals (customer_id);
COMMENT ON MATERIALIZED VIEW public.order_totals IS 'Totals per customer';

-- A second schema, with an awkward name and a partitioned table.
CREATE SCHEMA "Ventes ü";
COMMENT ON SCHEMA "Ventes ü" IS 'Sales';
CREATE TABLE "Ventes ü".measurement (
  city_id integer NOT NULL,
  logdate date NOT NULL,
  peak numeric,
  CONSTRAINT measurement_city FOREIGN KEY (city_id) REFERENCES public.customer (id) MATCH FULL
) PARTITION BY RANGE (logdate);
COMMENT ON TABLE "Ventes ü".measurement IS 'Readings, one partition a year';
CREATE TABLE "Ventes ü".measurement_2025 PARTITION OF "Ventes ü".measurement
  FOR VALUES FROM ('2025-01-01') TO ('2026-01-01');
CREATE TABLE "Ventes ü".measurement_2026 PARTITION OF "Ventes ü".measurement
  FOR VALUES FROM ('2026-01-01') TO ('2027-01-01');
CREATE TYPE "Ventes ü"."Größe" AS ENUM ('S', 'M', 'L, XL');
